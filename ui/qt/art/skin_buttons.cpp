/*
 * Holds the fixed list of skin buttons for every panel: for each one the command id, the names of
 * its normal and highlighted pictures, its position and its tooltip. Positions on the status page
 * come from the row layout in skin_geometry.h, so the switches and gears line up with the rows the
 * front end draws there at run time. SkinButtonTable hands out the whole list as a read-only span.
 */
#include "ui/qt/art/skin_buttons.h"

#include "ui/qt/art/skin_geometry.h"

namespace kst::ui::qt::art {
namespace {

using P = SkinPanel;
namespace g = geometry;

// Left edge of every navigation button on the main window.
constexpr int kNavX = 8;
// Top of the first navigation button; each next one is kNavStep lower.
constexpr int kNavY = 88;
// Vertical distance between navigation buttons: the sixth (index 5) sits at 88 + 5 * 44 = 308,
// while the update button is placed on its own at 352.
constexpr int kNavStep = 44;
// Shared top of the four header buttons, which step 32 pixels to the right from x 482 to 578.
constexpr int kHeadY = 24;
// Top of status row i: 114 + i * 34, so row 0 starts at 114 and row 4 at 250; each row's switch
// sits 6 pixels below the row's top and its gear 5 below.
constexpr int kRow(int i) { return g::kRowTop + i * g::kRowHeight; }

// Entries are grouped by panel and kept in the order they appear within it. An id is not unique:
// the same command can appear on several panels (1410 on the main header and as the first options
// tab, 32782 on the main window and the Secure Folder page), and on/off pairs such as 32806 and
// 32810, or the options' setting buttons at (22, 146), share one position. A lookup therefore
// needs the panel as well as the id. The prefix of each picture name decides, through LabelKindOf,
// how a label is laid out.
constexpr SkinButtonArt kButtons[] = {
    // The main window: the pages, the update, and the header's buttons.
    {P::kMain, 1100, "nav_status_off", "nav_status_on", kNavX, kNavY, "Protection status"},
    {P::kMain, 1101, "nav_scan_off", "nav_scan_on", kNavX, kNavY + kNavStep, "Scan your computer"},
    {P::kMain, 1102, "nav_clean_off", "nav_clean_on", kNavX, kNavY + 2 * kNavStep,
     "Clean usage traces"},
    {P::kMain, 1103, "nav_tools_off", "nav_tools_on", kNavX, kNavY + 3 * kNavStep,
     "Securely Delete and Encrypt As *.exe"},
    {P::kMain, 32782, "nav_sfolder_off", "nav_sfolder_on", kNavX, kNavY + 4 * kNavStep,
     "Your encrypted Secure Folder"},
    {P::kMain, 32795, "nav_info_off", "nav_info_on", kNavX, kNavY + 5 * kNavStep,
     "About this installation"},
    {P::kMain, 1002, "nav_update_off", "nav_update_on", kNavX, 352, "Get the newest definitions"},
    {P::kMain, 1410, "head_options_off", "head_options_on", 482, kHeadY, "Options"},
    {P::kMain, 1004, "head_help_off", "head_help_on", 514, kHeadY, "Help"},
    {P::kMain, 32796, "head_hide_off", "head_hide_on", 546, kHeadY, "Hide the panel"},
    {P::kMain, 108, "head_exit_off", "head_exit_on", 578, kHeadY, "Exit Kestrel"},

    // Status page: statistics, and per feature the switch (its "on" button
    // while on, its "off" button while off) and its settings.
    {P::kStatus, 32827, "btn_small_off", "btn_small_on", 292, 16, "Protection statistics"},
    {P::kStatus, 32806, "tgl_on", "tgl_on_hi", g::kRowSwitchX, kRow(0) + 6, "Turn Active Protect off"},
    {P::kStatus, 32810, "tgl_off", "tgl_off_hi", g::kRowSwitchX, kRow(0) + 6, "Turn Active Protect on"},
    {P::kStatus, 32799, "gear_off", "gear_on", g::kRowGearX, kRow(0) + 5, "Active Protect settings"},
    {P::kStatus, 32807, "tgl_on", "tgl_on_hi", g::kRowSwitchX, kRow(1) + 6, "Turn PEPG off"},
    {P::kStatus, 32811, "tgl_off", "tgl_off_hi", g::kRowSwitchX, kRow(1) + 6, "Turn PEPG on"},
    {P::kStatus, 32800, "gear_off", "gear_on", g::kRowGearX, kRow(1) + 5, "PEPG settings"},
    {P::kStatus, 32808, "tgl_on", "tgl_on_hi", g::kRowSwitchX, kRow(2) + 6,
     "Turn scheduled scans off"},
    {P::kStatus, 32812, "tgl_off", "tgl_off_hi", g::kRowSwitchX, kRow(2) + 6,
     "Turn scheduled scans on"},
    {P::kStatus, 32801, "gear_off", "gear_on", g::kRowGearX, kRow(2) + 5, "System Scan settings"},
    {P::kStatus, 32809, "tgl_on", "tgl_on_hi", g::kRowSwitchX, kRow(3) + 6,
     "Turn start-up cleaning off"},
    {P::kStatus, 32813, "tgl_off", "tgl_off_hi", g::kRowSwitchX, kRow(3) + 6,
     "Turn start-up cleaning on"},
    {P::kStatus, 32802, "gear_off", "gear_on", g::kRowGearX, kRow(3) + 5,
     "Computer Cleaning settings"},
    {P::kStatus, 32825, "tgl_on", "tgl_on_hi", g::kRowSwitchX, kRow(4) + 6, "Turn IWDL off"},
    {P::kStatus, 32824, "tgl_off", "tgl_off_hi", g::kRowSwitchX, kRow(4) + 6, "Turn IWDL on"},
    {P::kStatus, 32826, "gear_off", "gear_on", g::kRowGearX, kRow(4) + 5, "IWDL settings"},

    {P::kScan, 32771, "tile_qscan_off", "tile_qscan_on", 22, 62, "Start a Quick Scan"},
    {P::kScan, 32772, "tile_fscan_off", "tile_fscan_on", 212, 62, "Start a Full Scan"},
    {P::kScan, 32774, "btn_wide_off", "btn_wide_on", 22, g::kSecondaryY, "What the last scan found"},
    {P::kScan, 32816, "btn_wide_off", "btn_wide_on", 212, g::kSecondaryY, "The scan result files"},

    {P::kClean, 32780, "tile_cleanie_off", "tile_cleanie_on", 22, 62, "Choose browser traces to clean"},
    {P::kClean, 32781, "tile_cleanwin_off", "tile_cleanwin_on", 212, 62,
     "Choose Windows traces to clean"},
    {P::kClean, 32779, "btn_wide_off", "btn_wide_on", 22, g::kSecondaryY, "Clean now and report"},
    {P::kClean, 32815, "btn_wide_off", "btn_wide_on", 212, g::kSecondaryY,
     "What is there to clean"},

    {P::kTools, 32777, "tile_sdelete_off", "tile_sdelete_on", 22, 62,
     "Files dropped here cannot be recovered"},
    {P::kTools, 32776, "tile_encexe_off", "tile_encexe_on", 212, 62,
     "A program that opens with your password"},

    {P::kSecureFolder, 32782, "btnp_wide_off", "btnp_wide_on", 112, 150, "Log in and open the folder"},
    {P::kSecureFolder, 32814, "btnp_wide_off", "btnp_wide_on", 112, 150, "Open the folder"},
    {P::kSecureFolder, 32790, "btn_wide_off", "btn_wide_on", 112, 192, "Encrypt and log out"},
    {P::kSecureFolder, 1030, "check_clear", "check_clear_hi", 24, 252,
     "Hide the launcher while logged out"},
    {P::kSecureFolder, 1031, "check_set", "check_set_hi", 24, 252, "Keep the launcher"},

    {P::kInfo, 32804, "btn_mid_off", "btn_mid_on", 22, 240, "Watch the tutorial"},
    {P::kInfo, 32805, "btn_mid_off", "btn_mid_on", 146, 240, "Open the help"},
    {P::kInfo, 32817, "btn_mid_off", "btn_mid_on", 270, 240, "About Kestrel"},

    {P::kOptions, 1410, "tab_off", "tab_on", 22, 58, "Protection"},
    {P::kOptions, 1411, "tab_off", "tab_on", 114, 58, "Scanning"},
    {P::kOptions, 1412, "tab_off", "tab_on", 206, 58, "Cleaning"},
    {P::kOptions, 1413, "tab_off", "tab_on", 298, 58, "Updates"},
    {P::kOptions, 32799, "btn_long_off", "btn_long_on", 22, 146, ""},
    {P::kOptions, 32800, "btn_long_off", "btn_long_on", 22, 188, ""},
    {P::kOptions, 32826, "btn_long_off", "btn_long_on", 22, 230, ""},
    {P::kOptions, 32801, "btn_long_off", "btn_long_on", 22, 146, ""},
    {P::kOptions, 32773, "btn_long_off", "btn_long_on", 22, 188, ""},
    {P::kOptions, 32802, "btn_long_off", "btn_long_on", 22, 146, ""},
    {P::kOptions, 32780, "btn_long_off", "btn_long_on", 22, 188, ""},
    {P::kOptions, 32781, "btn_long_off", "btn_long_on", 22, 230, ""},
    {P::kOptions, 32798, "btn_long_off", "btn_long_on", 22, 146, ""},
    {P::kOptions, 32821, "btnp_long_off", "btnp_long_on", 22, 188, ""},

    // The settings panel: each mode shows the pieces that belong to it.
    {P::kSettings, 1, "btn_small_off", "btn_small_on", 292, 16, "Back to the page"},
    {P::kSettings, 32806, "tgl_on", "tgl_on_hi", 96, 150, ""},
    {P::kSettings, 32810, "tgl_off", "tgl_off_hi", 96, 150, ""},
    {P::kSettings, 32807, "tgl_on", "tgl_on_hi", 96, 150, ""},
    {P::kSettings, 32811, "tgl_off", "tgl_off_hi", 96, 150, ""},
    {P::kSettings, 32808, "tgl_on", "tgl_on_hi", 96, 150, ""},
    {P::kSettings, 32812, "tgl_off", "tgl_off_hi", 96, 150, ""},
    {P::kSettings, 32809, "tgl_on", "tgl_on_hi", 96, 150, ""},
    {P::kSettings, 32813, "tgl_off", "tgl_off_hi", 96, 150, ""},
    {P::kSettings, 32825, "tgl_on", "tgl_on_hi", 96, 150, ""},
    {P::kSettings, 32824, "tgl_off", "tgl_off_hi", 96, 150, ""},
    {P::kSettings, 32773, "btn_wide_off", "btn_wide_on", 96, 188, "When scans run by themselves"},
    {P::kSettings, 32821, "btnp_wide_off", "btnp_wide_on", 96, 150, "Fetch new definitions now"},
    {P::kSettings, 32798, "btn_wide_off", "btn_wide_on", 96, 190, "How Kestrel updates itself"},
    {P::kSettings, 32792, "btnp_wide_off", "btnp_wide_on", 96, 240, "Turn Kestrel back on"},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run; its length is taken
// from the array, so adding an entry needs no other change.
std::span<const SkinButtonArt> SkinButtonTable() { return kButtons; }

}  // namespace kst::ui::qt::art
