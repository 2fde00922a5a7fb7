#pragma once

// Named moments of a save, where tests stop the program as a crash or a
// power cut would, to see that no moment loses or doubles a record.
namespace crashpoint {

// Called by the code at each such moment; does nothing unless a test set a
// handler.
void reached(const char *step);
bool isSet();
void setHandlerForTests(void (*handler)(const char *step));

} // namespace crashpoint
