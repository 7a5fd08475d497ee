// The built-in (English) string table. Numbers are those of the program's
// resources; the language library may replace any of them.
#include "app/string_table_data.h"

namespace kst::app {

namespace {

// Each entry pairs a resource string number with its English text, listed in ascending number
// order with no number repeated. Texts holding %s or %d are format strings, so callers must supply
// a matching argument. Several ranges are used elsewhere. 57850 to 57855 are the questions asked
// before an option is switched off. 57856 and 57857 are the uninstall-right refusal and its
// caption. 57864 and 57965 are the uninstall and restart questions. 57966 to 57981 are the sixteen
// caption values that start-up writes for the companions. 58014 and 58015 are shortcut paths given
// relative to a base folder.
constexpr BuiltinStringEntry kBuiltinStrings[] = {
    {101, "&About Kestrel"},
    {317, "0 object"},
    {318, "0 KB"},
    {57809, "OK!"},
    {57810, "Warning!"},
    {57811, "Question"},
    {57812, "Information"},
    {57813, "Kestrel"},
    {57828, "File/Folder: %s already exists in the folder, Do you want to replace it?"},
    {57844, "File Sharing Violation! \n\nThe following file cannot be deleted.\n\n%s\n"},
    {57845, "File Sharing Violation! \n\nThe following folder cannot be deleted.\n\n%s\n"},
    {57850, "Are you sure you want to disable Active Protect?"},
    {57851, "Are you sure you want to disable Password Entry Protection PEPG?"},
    {57852, "Are you sure you want to disable System Scan?"},
    {57854, "Are you sure you want to disable Computer Cleaning?"},
    {57855, "Are you sure you want to disable Insecure Website Detection IWDL?"},
    {57856, "Only administrator has the right to run this program file."},
    {57857, "Kestrel - Warning!"},
    {57859, "You already have the latest definitions."},
    {57860,
     "The selected file(s)/folder(s) may contain system file(s).\n\nAre you sure to Securely "
     "Delete them?"},
    {57861, "Do you want to Securely Delete the selected %d files/folders?"},
    {57862,
     "After using \"Securely Delete\", the selected %d files/folders will be irrecoverably "
     "deleted."},
    {57863, "Do you really confirm to Securely Delete the selected %d files/folders?"},
    {57864, "Do you want to uninstall Kestrel now?"},
    {57873,
     "The list already contains the same filename as what you are trying to drag in!\n\nYou "
     "cannot perform this action!"},
    {57878, "Are you sure you want to stop the Auto-Update?"},
    {57879, "Kestrel  -  Computer Cleaning"},
    {57880, "Clean Internet Explorer"},
    {57881, "Clean Windows System"},
    {57908, "    Total:"},
    {57909, "%s Bytes"},
    {57923, ": Active Protect Enabled"},
    {57924, ": Active Protect Disabled"},
    {57947, "Name"},
    {57948, "Type"},
    {57949, "Path"},
    {57950, "Items Cleaned"},
    {57951, "Memory Recovered"},
    {57952, "Memory Occupied"},
    {57953, "-- Bytes"},
    {57955, "I.E. Cookies"},
    {57956, "I.E. History"},
    {57957, "I.E. Address Bar"},
    {57958, "I.E. AutoComplete Records"},
    {57959, "I.E. Temp Files"},
    {57960, "Recycle Bin"},
    {57961, "Document Records under \"Documents\""},
    {57962, "Search Records of Windows Explorer"},
    {57963, "System Temp Files"},
    {57964, "   Total:"},
    {57965,
     "To completely uninstall Kestrel, you are required to restart your computer.\n\nDo you want "
     "to restart your computer now?\n"},
    {57966, "Kestrel"},
    {57967, "&Decrypt with Secure Folder"},
    {57968, "&Scan with Kestrel"},
    {57969, "&Encrypt As *.exe"},
    {57970, "Securely &Delete"},
    {57971, "Kestrel  -  Warning!"},
    {57972, "Visiting this Website may cause security problems."},
    {57973, "You want to:"},
    {57974, "Protect computer by canceling the visit."},
    {57975, "Take the risk to continue the visit."},
    {57976, "OK"},
    {57977, "Cancel"},
    {57978, "Warning! This is a Fraudulent Website!"},
    {57979, "Warning!  This is an Insecure Website!"},
    {57980, "Warning! This is a Dangerous Website!"},
    {57981, "Warning! This may be an Insecure Website!"},
    {57984, "Do you want to Securely Delete the following file/folder?\n\n%s"},
    {57985, "Sending Request ..."},
    {57986, "Receiving Data ..."},
    {57990, "%d objects"},
    {57991, "%d object"},
    {58014, "Kestrel\\Start Kestrel.lnk"},
    {58015, "Kestrel\\Uninstall Kestrel.lnk"},
    {58018, "Items Find"},
    {58019, "Auto-Update"},
};

}  // namespace

// Returns a view of the static array, valid for the life of the program, and copies nothing.
std::span<const BuiltinStringEntry> BuiltinStringTable() { return kBuiltinStrings; }

}  // namespace kst::app
