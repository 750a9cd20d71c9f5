// The design program's main frame for tests: the personality decided from the
// program's name, then the frame made and shown. Closing undoes both.
#pragma once

class QVFrameWindow;

namespace testenv {
QVFrameWindow* OpenTestFrame();
void CloseTestFrame(QVFrameWindow*& frame);
} // namespace testenv
