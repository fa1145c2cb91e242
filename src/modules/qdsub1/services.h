// The services module QDSUB1 as the launcher uses it: one include for all of
// its service functions and records.
#pragma once

#include "modules/qdsub1/command_line_group.h"
#include "modules/qdsub1/get_command_line.h"
#include "modules/qdsub1/logged_in_user.h"
#include "modules/qdsub1/login.h"
#include "modules/qdsub1/qdsub1.h"
#include "modules/qdsub1/temporary_files.h"
#include "modules/qdsub1/toolbar_group.h"
#include "modules/qdsub1/toolbar_registry.h"
#include "modules/qdsub1/user_id.h"
