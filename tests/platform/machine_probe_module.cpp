// A shared library with one export, loaded by tests under a Windows name.
extern "C" int ProbeExport() { return 42; }
