// The animated picture: the frames of a GIF file, each shown for its own
// delay, looping; the background is the window colour.
#pragma once

#include <QWidget>
#include <memory>

class QMovie;

namespace kst::ui::qt {

class AnimatedPicture final : public QWidget {
  Q_OBJECT

 public:
  explicit AnimatedPicture(QWidget* parent = nullptr);
  ~AnimatedPicture() override;

  // Decodes every frame of the file at a host path; false when it is not an
  // animation that can be read.
  bool Load(const QString& host_path);
  // Starts playing when frames are loaded and it is not playing already.
  void Draw();
  void Stop();
  bool playing() const;
  int frame_count() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::unique_ptr<QMovie> movie_;
};

}  // namespace kst::ui::qt
