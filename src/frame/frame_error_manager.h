// The error manager the frame names itself on. The program's start-up steps
// hand it over once, before the first log-in; the frame lives below the
// program's services and cannot reach them itself. Without one the frame
// runs all the same and names itself nowhere.
#pragma once

namespace korv {
class ErrorClass;
}

namespace frame {

void SetFrameErrorManager(korv::ErrorClass* errors);
korv::ErrorClass* FrameErrorManager();

}  // namespace frame
