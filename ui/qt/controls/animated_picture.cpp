/*
 * Widget that plays a GIF through a QMovie it owns, repainting on each new frame and sizing itself
 * to the first one.
 */
#include "ui/qt/controls/animated_picture.h"

#include <QMovie>
#include <QPainter>

namespace kst::ui::qt {

AnimatedPicture::AnimatedPicture(QWidget* parent) : QWidget(parent) {
  // Mouse events pass through to whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

AnimatedPicture::~AnimatedPicture() = default;

bool AnimatedPicture::Load(const QString& host_path) {
  auto movie = std::make_unique<QMovie>(host_path);
  // Every frame decoded once, so looping costs no decoding.
  movie->setCacheMode(QMovie::CacheAll);
  // The new movie replaces the current one only once its first frame decodes, so a failed load
  // keeps the previous animation.
  if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) return false;
  movie_ = std::move(movie);
  connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
  setFixedSize(movie_->currentPixmap().size());
  update();
  return true;
}

void AnimatedPicture::Draw() {
  if (movie_ && movie_->state() != QMovie::Running) movie_->start();
}

void AnimatedPicture::Stop() {
  if (movie_) movie_->setPaused(true);
}

bool AnimatedPicture::playing() const { return movie_ && movie_->state() == QMovie::Running; }

int AnimatedPicture::frame_count() const { return movie_ ? movie_->frameCount() : 0; }

void AnimatedPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The window colour goes down first, so transparent pixels show the background.
  p.fillRect(rect(), palette().window());
  if (movie_) p.drawPixmap(0, 0, movie_->currentPixmap());
}

}  // namespace kst::ui::qt
