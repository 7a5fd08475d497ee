// The link control: a text with a hand cursor that opens its target with the
// shell's "open" verb, and says why when it cannot.
#pragma once

#include <QLabel>
#include <string>

namespace kst::ui::qt {

class LinkLabel final : public QLabel {
  Q_OBJECT

 public:
  LinkLabel(const QString& text, std::string target, QWidget* parent = nullptr);
  // Opens the target; false (after the message box) when the shell cannot.
  bool Open();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string target_;
};

}  // namespace kst::ui::qt
