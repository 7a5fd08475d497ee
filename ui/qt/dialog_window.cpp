/*
 * Turns one DialogRequest into a Qt dialog and reports back through it. Build lays out an optional
 * banner, a message-box icon column, the lines PlanForm chooses (each turned into widgets by
 * AddLine and MakeControl), the bottom button row and a status bar. While they are built, controls
 * are kept in vectors per kind and in a map by id, so Result reads their state in creation order
 * and SetItemText finds them later. Press is the single path for buttons, Esc and the close box:
 * with a mirrored event-loop window it posts WM_COMMAND, otherwise it stores the answer and ends
 * the modal dialog.
 */
#include "ui/qt/dialog_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/files.h"
#include "ui/message_box.h"
#include "ui/qt/look.h"

namespace kst::ui::qt {
namespace {

// Built from the view's pointer and length, so the text need not be null-terminated.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The picture behind a dialog's top: drawn at its natural size from the
// left, its last column carried on to the right edge, with the caption on it.
class Banner final : public QWidget {
 public:
  Banner(const QPixmap& picture, const QString& caption, QWidget* parent)
      : QWidget(parent), picture_(picture), caption_(caption) {
    // Height follows the picture; minimum width is the picture's but at most 480, so a wide
    // picture does not force a wide dialog.
    setFixedHeight(picture.height());
    setMinimumWidth(std::min(picture.width(), 480));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
    // Past the picture its rightmost one-pixel column is stretched; a 400-wide picture in a
    // 600-wide banner gets that column drawn 200 wide.
    if (width() > picture_.width()) {
      const QPixmap edge = picture_.copy(picture_.width() - 1, 0, 1, picture_.height());
      p.drawPixmap(QRect(picture_.width(), 0, width() - picture_.width(), height()), edge);
    }
    // The emblem takes the square at the left; the caption follows it.
    QFont font = p.font();
    font.setBold(true);
    // A third of the height, kept between 13 and 18 pixels: a 48-high banner gives 16, a 90-high
    // one 18.
    font.setPixelSize(std::clamp(height() / 3, 13, 18));
    p.setFont(font);
    p.setPen(Qt::white);
    // The square is as wide as the banner is high, capped at 72, plus a 6-pixel gap; a 48-high
    // banner starts the text at 54.
    const int left = std::min(height(), 72) + 6;
    p.drawText(QRect(left, 0, width() - left - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
               caption_);
  }

 private:
  QPixmap picture_;
  QString caption_;
};

}  // namespace

// Only local-file URLs count, converted to Windows paths; remote URLs and paths the conversion
// returns empty for are skipped, so an empty result means nothing usable was dropped.
std::vector<std::string> DroppedWindowsPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    // Folders lose their trailing slashes next, but a lone "/" is kept so the root still converts.
    QString host = url.toLocalFile();
    while (host.size() > 1 && host.endsWith('/')) host.chop(1);
    const std::string windows = platform::ToWindowsPath(host.toStdString());
    if (!windows.empty()) paths.push_back(windows);
  }
  return paths;
}

DialogWindow::DialogWindow(const DialogRequest& request, WindowHandle window,
                           const QPixmap& background, QWidget* parent)
    : QDialog(parent), request_(request), window_(window), answer_(request.cancel_button) {
  setWindowTitle(Q(request.caption));
  // CustomizeWindowHint with only the title and close hints leaves out the minimize and maximize
  // buttons.
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint;
  if (request.flags & MB_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  // The owner keeps the object after it closes, so Result can still be read then.
  setAttribute(Qt::WA_DeleteOnClose, false);
  Build(background);
}

// Splits on '\n' only: "a\n\nb\n" gives "a", "" and "b", because a trailing newline adds no row
// but a blank line inside does; an empty text gives no rows.
std::vector<std::string> DialogWindow::SplitRows(std::string_view text) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    rows.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

void DialogWindow::FillList(QTreeWidget* list, const std::vector<std::string>& rows,
                            bool has_header) {
  list->clear();
  // With a header, row 0 holds the column headings and is skipped.
  for (size_t i = has_header ? 1 : 0; i < rows.size(); ++i) {
    auto* row = new QTreeWidgetItem(list);
    const QStringList cells = Q(rows[i]).split('\t');
    // Cells beyond the column count are dropped; a list reporting no columns still shows its first
    // cell.
    for (int c = 0; c < cells.size() && c < std::max(1, list->columnCount()); ++c)
      row->setText(c, cells[c]);
  }
  FitColumns(list);
}

void DialogWindow::FitColumns(QTreeWidget* list) {
  // A single-column list skips all of this and keeps the minimum size MakeList gave it.
  int width = 0;
  for (int c = 0; c + 1 < list->columnCount(); ++c) {
    list->resizeColumnToContents(c);
    // Contents plus 12, kept between 70 and 320: a 40-wide column becomes 70, a 400-wide one 320.
    list->setColumnWidth(c, std::clamp(list->columnWidth(c) + 12, 70, 320));
    width += list->columnWidth(c);
  }
  // The stretching last column gets what is left, so widen the list until
  // its heading and cells fit rather than cutting them off.
  if (list->columnCount() > 1) {
    const int last = list->columnCount() - 1;
    int cells = list->header()->sectionSizeHint(last);
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      cells = std::max(cells, list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(last)));
    width += cells + 12;
    // Both frame edges and a vertical scroll bar's width are added, so a scroll bar appearing does
    // not eat into the last column.
    width += 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    // Up to what a small screen holds; wider tables scroll sideways.
    list->setMinimumWidth(std::max(list->minimumWidth(), std::min(width, 900)));
  }
}

QWidget* DialogWindow::MakeList(const DialogItem& item) {
  auto* list = new QTreeWidget(this);
  // A first row containing a tab is the header; RowChecks in the planner uses the same test, so
  // both count data rows alike.
  const bool has_header = !item.rows.empty() && item.rows[0].find('\t') != std::string::npos;
  if (has_header) {
    const QStringList columns = Q(item.rows[0]).split('\t');
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
  } else {
    list->setColumnCount(1);
    list->setHeaderHidden(true);
  }
  list->setRootIsDecorated(false);
  list->setAlternatingRowColors(true);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->header()->setStretchLastSection(true);
  // Wide enough that a table's columns show without scrolling sideways, and
  // tall enough for a dozen rows when it has them.
  const int rows = static_cast<int>(item.rows.size());
  // Three columns ask for 360 and are raised to 460; 10 rows ask 276 high, while 20 rows ask 516
  // and are capped at 330.
  list->setMinimumSize(std::clamp(list->columnCount() * 120, 460, 820),
                       std::clamp(rows * 24 + 36, 170, 330));
  // Result needs this to turn selected screen rows back into indexes of item.rows.
  list_has_header_[list] = has_header;
  FillList(list, item.rows, has_header);
  lists_.push_back(list);
  return list;
}

QLabel* DialogWindow::MakeText(const DialogItem& item, const char* role) {
  auto* label = new QLabel(Q(item.text), this);
  label->setWordWrap(true);
  // Plain text, so markup characters in an item's text show as typed.
  label->setTextFormat(Qt::PlainText);
  label->setEnabled(item.enabled);
  // The role is a dynamic property that styling can select on.
  if (role != nullptr) label->setProperty("role", role);
  if (item.id != 0) by_id_[item.id] = label;
  return label;
}

QPushButton* DialogWindow::MakeButton(const DialogItem& item) {
  auto* button = new QPushButton(Q(item.text), this);
  button->setEnabled(item.enabled);
  // Only the request's default button is default or auto-default, so moving focus to another
  // button never changes what Enter presses.
  button->setAutoDefault(item.id == request_.default_button);
  button->setDefault(item.id == request_.default_button);
  const int id = item.id;
  // The id is captured by value; clicks go through Press just as Esc and the close box do.
  connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
  if (item.id != 0) by_id_[item.id] = button;
  return button;
}

// A negative position hides the bar and leaves its last value; any other sets the value and shows
// it.
void DialogWindow::ShowProgress(QProgressBar* bar, std::string_view text) {
  const int position = ProgressPosition(text);
  if (position >= 0) bar->setValue(position);
  bar->setVisible(position >= 0);
}

QWidget* DialogWindow::MakeControl(const DialogItem& item) {
  QWidget* widget = nullptr;
  switch (item.kind) {
    // Texts and buttons return early because MakeText and MakeButton already set their enabled
    // state and id.
    case ItemKind::kText:
      return MakeText(item, nullptr);
    case ItemKind::kButton:
      return MakeButton(item);
    case ItemKind::kRadio: {
      auto* radio = new QRadioButton(Q(item.text), this);
      radio->setChecked(item.checked);
      // Radios with the same item.group share one QButtonGroup, made on first use, so only one of
      // them stays checked.
      QButtonGroup*& group = radio_groups_[item.group];
      if (group == nullptr) group = new QButtonGroup(this);
      group->addButton(radio);
      radios_.push_back(radio);
      widget = radio;
      break;
    }
    case ItemKind::kCheck: {
      auto* check = new QCheckBox(Q(item.text), this);
      check->setChecked(item.checked);
      // A closure, so box checks and table-row checks share one ordered list for Result.
      check_states_.push_back([check] { return check->isChecked(); });
      widget = check;
      break;
    }
    case ItemKind::kEdit:
    case ItemKind::kPassword: {
      auto* field = new QLineEdit(Q(item.text), this);
      if (item.kind == ItemKind::kPassword) field->setEchoMode(QLineEdit::Password);
      field->setMinimumWidth(220);
      edits_.push_back(field);
      widget = field;
      break;
    }
    case ItemKind::kChoice: {
      auto* choice = new QComboBox(this);
      for (const std::string& row : item.rows) choice->addItem(Q(row));
      // item.selected indexes the rows just added.
      choice->setCurrentIndex(item.selected);
      choices_.push_back(choice);
      widget = choice;
      break;
    }
    case ItemKind::kList:
      widget = MakeList(item);
      break;
    case ItemKind::kProgress: {
      auto* bar = new QProgressBar(this);
      bar->setRange(0, kProgressRange);
      bar->setTextVisible(false);
      bar->setMinimumWidth(260);
      // A bar that comes and goes keeps its place, so the window does not jump.
      QSizePolicy policy = bar->sizePolicy();
      policy.setRetainSizeWhenHidden(true);
      bar->setSizePolicy(policy);
      ShowProgress(bar, item.text);
      widget = bar;
      break;
    }
  }
  // Applies to the controls built in the switch; texts and buttons handled this themselves.
  widget->setEnabled(item.enabled);
  if (item.id != 0) by_id_[item.id] = widget;
  return widget;
}

// Turns one planned line into widgets. form carries over between calls: consecutive labelled lines
// reuse one grid so their values align, and any other kind of line clears it so the next labelled
// line starts a fresh grid.
void DialogWindow::AddLine(const FormLine& line, QVBoxLayout* content, bool message_box,
                           QGridLayout*& form) {
  if (line.kind != FormLine::Kind::kLabelled) form = nullptr;
  // Maps the line's k-th entry to the request item it indexes.
  const auto item = [&](size_t k) -> const DialogItem& { return request_.items[line.items[k]]; };
  // Only option, button and button-note lines use this row; the others delete it and add their
  // widgets directly.
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  switch (line.kind) {
    case FormLine::Kind::kItem: {
      QWidget* widget = MakeControl(item(0));
      // Message text gets at least 320 pixels so it wraps at a readable width.
      if (message_box && item(0).kind == ItemKind::kText) widget->setMinimumWidth(320);
      // Lists take the stretch, so extra height goes to them.
      content->addWidget(widget, item(0).kind == ItemKind::kList ? 1 : 0);
      delete row;
      return;
    }
    case FormLine::Kind::kHeading: {
      QLabel* heading = MakeText(item(0), "heading");
      heading->setContentsMargins(0, 6, 0, 0);
      content->addWidget(heading);
      delete row;
      return;
    }
    case FormLine::Kind::kLabelled: {
      // Labelled lines in a row share their columns, so the values line up.
      if (form == nullptr) {
        form = new QGridLayout();
        form->setHorizontalSpacing(12);
        form->setVerticalSpacing(8);
        form->setColumnStretch(1, 1);
        content->addLayout(form);
      }
      // An empty grid still reports one row, so the first line lands on row 0 and later ones on
      // the next free row.
      const int at = form->count() == 0 ? 0 : form->rowCount();
      // Only a value shown as text gets the "name" role on its label, and it is selectable rather
      // than editable.
      const bool value = item(1).kind == ItemKind::kText;
      QLabel* name = MakeText(item(0), value ? "name" : nullptr);
      name->setWordWrap(false);
      form->addWidget(name, at, 0, Qt::AlignLeft | Qt::AlignVCenter);
      if (value) {
        QLabel* shown = MakeText(item(1), "value");
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addWidget(shown, at, 1);
      } else if (item(1).kind == ItemKind::kChoice) {
        // A drop-down is left-aligned so it keeps its natural width instead of filling the column.
        form->addWidget(MakeControl(item(1)), at, 1, Qt::AlignLeft);
      } else {
        form->addWidget(MakeControl(item(1)), at, 1);
      }
      delete row;
      return;
    }
    case FormLine::Kind::kOption:
      for (size_t k = 0; k < line.items.size(); ++k) {
        QWidget* widget = MakeControl(item(k));
        // Words in an option line stay on one line beside their radio or check and drop-downs.
        if (auto* words = qobject_cast<QLabel*>(widget)) words->setWordWrap(false);
        row->addWidget(widget);
      }
      row->addStretch(1);
      break;
    case FormLine::Kind::kButtons:
      // The leading stretch pushes the buttons to the right.
      row->addStretch(1);
      for (size_t k = 0; k < line.items.size(); ++k) row->addWidget(MakeButton(item(k)));
      break;
    case FormLine::Kind::kButtonNote: {
      QPushButton* button = MakeButton(item(0));
      button->setProperty("role", "choice");  // the choices line up, with their notes
      row->setSpacing(14);
      row->addWidget(button, 0, Qt::AlignTop);
      row->addWidget(MakeText(item(1), "note"), 1);
      break;
    }
    case FormLine::Kind::kCheckedList: {
      // The plan puts the list first and then one check per data row, so check k goes to screen
      // row k-1.
      auto* list = static_cast<QTreeWidget*>(MakeControl(item(0)));
      for (size_t k = 1; k < line.items.size(); ++k) {
        QTreeWidgetItem* entry = list->topLevelItem(static_cast<int>(k - 1));
        const DialogItem& check = item(k);
        Qt::ItemFlags flags = entry->flags() | Qt::ItemIsUserCheckable;
        // A disabled check disables its whole row.
        if (!check.enabled) flags &= ~Qt::ItemIsEnabled;
        entry->setFlags(flags);
        entry->setCheckState(0, check.checked ? Qt::Checked : Qt::Unchecked);
        const int index = static_cast<int>(k - 1);
        // The row is looked up when read, since SetItemText may have refilled the list; a missing
        // row reads as unchecked.
        check_states_.push_back([list, index] {
          const QTreeWidgetItem* at = list->topLevelItem(index);
          return at != nullptr && at->checkState(0) == Qt::Checked;
        });
      }
      FitColumns(list);  // room for the check boxes
      content->addWidget(list, 1);
      delete row;
      return;
    }
  }
  content->addLayout(row);
}

void DialogWindow::Build(const QPixmap& background) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The caption is the window title set in the constructor, so Build must run after
  // setWindowTitle.
  if (!background.isNull()) root->addWidget(new Banner(background, windowTitle(), this));

  auto* body = new QVBoxLayout();
  body->setContentsMargins(20, 18, 20, 14);
  body->setSpacing(10);
  root->addLayout(body, 1);

  // A message box nests its content beside an icon column, while the buttons and the minimum-width
  // spacer stay in body below both.
  const bool message_box = request_.dialog == kMessageBoxDialog;
  QVBoxLayout* content = body;
  if (message_box) {
    auto* message_row = new QHBoxLayout();
    message_row->setSpacing(16);
    // A null icon leaves the content alone in the row.
    const QPixmap icon = look::MessageIcon(request_.flags, 36);
    if (!icon.isNull()) {
      auto* picture = new QLabel(this);
      picture->setPixmap(icon);
      picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      message_row->addWidget(picture, 0, Qt::AlignTop);
    }
    content = new QVBoxLayout();
    content->setSpacing(8);
    message_row->addLayout(content, 1);
    body->addLayout(message_row);
  }

  const FormPlan plan = PlanForm(request_);
  QGridLayout* form = nullptr;
  // Each labelled run opens its own grid, starting from none.
  for (const FormLine& line : plan.lines) AddLine(line, content, message_box, form);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  // Only buttons the planner did not keep among the controls end up here.
  for (size_t index : plan.bottom_buttons) buttons->addWidget(MakeButton(request_.items[index]));
  body->addSpacing(4);
  body->addLayout(buttons);

  if (!plan.status_panes.empty()) {
    auto* bar = new QWidget(this);
    bar->setObjectName("statusBar");
    auto* panes = new QHBoxLayout(bar);
    panes->setContentsMargins(8, 3, 8, 3);
    panes->setSpacing(12);
    for (size_t index : plan.status_panes) {
      const DialogItem& item = request_.items[index];
      QLabel* pane = MakeText(item, "status");
      pane->setWordWrap(false);
      // The first pane keeps its width, at least 110; the others share what is left.
      const bool first = item.id == kFirstStatusPane;
      if (first) pane->setMinimumWidth(110);
      panes->addWidget(pane, first ? 0 : 1);
    }
    root->addWidget(bar);
  }
  // Drops are accepted only for a non-modal window with a list, since dropEvent sends them to
  // window_.
  if (window_ != 0 && !lists_.empty()) setAcceptDrops(true);
  // The narrowest dialog, as part of the layout so that wider controls widen
  // it: a minimum width of the window's own would replace the layout's, and
  // adjustSize would then cut wide contents at two thirds of the screen.
  body->addSpacerItem(new QSpacerItem(message_box ? 300 : 360, 0));
  // Focus starts in the first edit field, in dialog order.
  if (!edits_.empty()) edits_.front()->setFocus();
}

// Non-modal: posts WM_COMMAND with the id in the low 16 bits of wParam and leaves the window open
// for the controller. Modal: records the id and ends with Accepted for every button, cancel
// included, so the caller must read the answer from Result.
void DialogWindow::Press(int id) {
  if (window_ != 0) {
    CurrentEventLoop().PostMessage(window_, kWmCommand, static_cast<WParam>(id & 0xFFFF), 0);
    return;
  }
  answer_ = id;
  done(QDialog::Accepted);
}

// Esc answers like a press of the cancel button, in both modes.
void DialogWindow::reject() { Press(request_.cancel_button); }

void DialogWindow::closeEvent(QCloseEvent* event) {
  if (window_ != 0) {
    // The controller decides; the window goes when it says CloseWindow.
    event->ignore();
    Press(request_.cancel_button);
    return;
  }
  // Recorded before the base handling so a modal close answers cancel.
  answer_ = request_.cancel_button;
  QDialog::closeEvent(event);
}

// The proposed action is accepted only while at least one usable local path is offered.
void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedWindowsPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

// The move is checked as the enter was, so refusing data stays refused while dragged over.
void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedWindowsPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void DialogWindow::dropEvent(QDropEvent* event) {

  const std::vector<std::string> paths = DroppedWindowsPaths(event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
  // SendMessage is synchronous, so the handler reads the paths through lParam while this vector
  // lives; the pointer is valid only during the call.
  CurrentEventLoop().SendMessage(window_, kWmDropFiles, 0, reinterpret_cast<LParam>(&paths));
}

DialogResult DialogWindow::Result() const {
  DialogResult result;
  result.button = answer_;
  // Indexes count all radios in creation order across groups; radio is the first checked one,
  // radios every checked one.
  for (size_t i = 0; i < radios_.size(); ++i) {
    if (!radios_[i]->isChecked()) continue;
    if (result.radio < 0) result.radio = static_cast<int>(i);
    result.radios.push_back(static_cast<int>(i));  // one per group
  }
  for (const QComboBox* choice : choices_) result.choices.push_back(choice->currentIndex());
  for (const QLineEdit* field : edits_) result.edits.push_back(field->text().toStdString());
  for (const auto& checked : check_states_) result.checks.push_back(checked());
  // Only the first list reports its selection, as indexes into item.rows: with a header, screen
  // row 0 is rows[1], so 1 is added.
  if (!lists_.empty()) {
    QTreeWidget* list = lists_.front();
    const int offset = list_has_header_.at(list) ? 1 : 0;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      if (list->topLevelItem(row)->isSelected()) result.selection.push_back(row + offset);
    }
  }
  return result;
}

// Ids never registered are ignored; labels are tested before buttons, and QAbstractButton covers
// radios, checks and push buttons alike.
void DialogWindow::SetItemText(int id, std::string_view text) {
  const auto it = by_id_.find(id);
  if (it == by_id_.end()) return;
  QWidget* widget = it->second;
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Texts, headings, names, values, notes and status panes are all labels and change here.
    label->setText(Q(text));
  } else if (auto* list = qobject_cast<QTreeWidget*>(widget)) {
    // Lines replace the rows; a header row stays as it was.
    FillList(list, SplitRows(text), false);
  } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    field->setText(Q(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(Q(text));
  } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
    // A progress item takes its text as a position, shown or hidden by ShowProgress.
    ShowProgress(bar, text);
  }
}

}  // namespace kst::ui::qt
