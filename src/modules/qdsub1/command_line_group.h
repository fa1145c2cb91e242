// COMMANDLINEGROUP: what the launcher was started with, as the services
// module fills it from the command line (SF_GETCOMMANDLINE) and as the log-in
// driver and the frame pass it on by reference. Its bytes are exchanged with
// separately built modules, so the layout below is fixed: the fields in this
// order, packed without gaps, 1584 bytes.
//
// Texts are blank-padded; longer values are cut to the field's width. The two
// numbers are signed 16-bit, little-endian.
#pragma once

#include <cstdint>

#include "platform/core/fixed_text.h"
#include "platform/core/record_layout.h"

namespace qdsub1 {

#pragma pack(push, 1)

struct COMMANDLINEGROUP {
  korv::FixedText<20> CMD_FN;   // command name; blank for an interactive start
  korv::FixedText<10> CMD_COM;  // company code of a command-line job
  korv::FixedText<20> CMD_TP;
  korv::FixedText<40> CMD_PARAM1;
  korv::FixedText<40> CMD_PARAM2;
  korv::FixedText<40> CMD_PARAM3;
  korv::FixedText<30> PW;  // password of a command-line job
  korv::FixedText<30> ID;  // user id of a command-line job
  korv::FixedText<1000> WEB_PARAM;
  korv::FixedText<100> EMAIL;
  korv::FixedText<250> WEB_ADDR;
  std::int16_t RETVAL;
  std::int16_t PROC_TYPE;  // 0 interactive start, 1 command-line job
};

#pragma pack(pop)

KORV_CHECK_SIZE(COMMANDLINEGROUP, 1584);
KORV_CHECK_FIELD(COMMANDLINEGROUP, CMD_FN, 0, 20);
KORV_CHECK_FIELD(COMMANDLINEGROUP, CMD_COM, 20, 10);
KORV_CHECK_FIELD(COMMANDLINEGROUP, CMD_TP, 30, 20);
KORV_CHECK_FIELD(COMMANDLINEGROUP, CMD_PARAM1, 50, 40);
KORV_CHECK_FIELD(COMMANDLINEGROUP, CMD_PARAM2, 90, 40);
KORV_CHECK_FIELD(COMMANDLINEGROUP, CMD_PARAM3, 130, 40);
KORV_CHECK_FIELD(COMMANDLINEGROUP, PW, 170, 30);
KORV_CHECK_FIELD(COMMANDLINEGROUP, ID, 200, 30);
KORV_CHECK_FIELD(COMMANDLINEGROUP, WEB_PARAM, 230, 1000);
KORV_CHECK_FIELD(COMMANDLINEGROUP, EMAIL, 1230, 100);
KORV_CHECK_FIELD(COMMANDLINEGROUP, WEB_ADDR, 1330, 250);
KORV_CHECK_FIELD(COMMANDLINEGROUP, RETVAL, 1580, 2);
KORV_CHECK_FIELD(COMMANDLINEGROUP, PROC_TYPE, 1582, 2);

}  // namespace qdsub1
