// A library without registration exports.
extern "C" __attribute__((visibility("default"))) int PlainLibraryValue() { return 7; }
