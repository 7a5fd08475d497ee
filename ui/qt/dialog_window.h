// One DialogRequest as a real dialog: a message box with its icon, or any
// other dialog with its controls in dialog order, its background picture as
// a banner, a status bar and a row of buttons.
//
// Modal (the view's ShowDialog): a button ends the dialog with its id, and
// closing it answers the cancel button. Non-modal (OpenWindow): a button
// posts WM_COMMAND with its id to the event-loop window it mirrors, closing
// posts the cancel button the same way, dropped files are sent as
// WM_DROPFILES, and the controller changes items through SetItemText.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/event_loop.h"
#include "ui/qt/form_plan.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QRadioButton;
class QTreeWidget;

namespace kst::ui::qt {

class DialogWindow final : public QDialog {
  Q_OBJECT

 public:
  // `window` 0: modal. `background` is the banner picture (may be null).
  DialogWindow(const DialogRequest& request, WindowHandle window, const QPixmap& background,
               QWidget* parent);

  // The answer once a modal dialog is done: the button and the state of every control.
  DialogResult Result() const;
  // The item with `id` shows `text`; a list takes one row per line.
  void SetItemText(int id, std::string_view text);

  WindowHandle window() const { return window_; }

 protected:
  void reject() override;  // Esc and the close box
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Build(const QPixmap& background);
  void AddLine(const FormLine& line, QVBoxLayout* content, bool message_box, QGridLayout*& form);
  QWidget* MakeControl(const DialogItem& item);
  QLabel* MakeText(const DialogItem& item, const char* role);
  QPushButton* MakeButton(const DialogItem& item);
  QWidget* MakeList(const DialogItem& item);
  static void ShowProgress(QProgressBar* bar, std::string_view text);
  void Press(int id);
  static std::vector<std::string> SplitRows(std::string_view text);
  void FillList(QTreeWidget* list, const std::vector<std::string>& rows, bool has_header);
  static void FitColumns(QTreeWidget* list);

  DialogRequest request_;
  WindowHandle window_;
  int answer_;
  std::vector<QRadioButton*> radios_;
  std::vector<std::function<bool()>> check_states_;  // every check, boxes and table rows, in order
  std::vector<QComboBox*> choices_;
  std::vector<QLineEdit*> edits_;
  std::vector<QTreeWidget*> lists_;
  std::map<int, QWidget*> by_id_;  // items with an id, for SetItemText
  std::map<QTreeWidget*, bool> list_has_header_;
  std::map<int, QButtonGroup*> radio_groups_;
};

// Windows of the event loop get their drops as WM_DROPFILES (0x0233) sent
// with lParam pointing to the dropped Windows paths.
std::vector<std::string> DroppedWindowsPaths(const QMimeData* data);

}  // namespace kst::ui::qt
