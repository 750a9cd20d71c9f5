// The main frame for tests: the personality decided from the program's name
// (the design program's unless another is named), then the frame made and
// shown. Closing undoes both.
#pragma once

class QVFrameWindow;

namespace testenv {
QVFrameWindow* OpenTestFrame(const char* program = "C:\\Tolmir\\tolmir.exe");
void CloseTestFrame(QVFrameWindow*& frame);
} // namespace testenv
