// vxlink.dll, copied to the desktop as "Secure Folder.exe": opens the Secure
// Folder in Explorer. Exit code 1 whatever happens.
#include "vxlink/launcher.h"

int main(int argc, char**) { return kst::vxlink::RunLauncher(argc - 1); }
