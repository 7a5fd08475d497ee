// kst-test-drag: a window that drags files, for tests that drop them on the
// suite's windows on a real X server.
//
//   kst-test-drag X Y HOST_PATH...
//
// Shows a small window at (X, Y); a press of the left button in it starts
// dragging the files, and the program ends when the drag does.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace {

class Source final : public QLabel {
 public:
  explicit Source(QList<QUrl> urls) : QLabel("drag me"), urls_(std::move(urls)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    // The target asks for the files after the drop: stay to answer it.
    QTimer::singleShot(5000, qApp, &QApplication::quit);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 2;
  QList<QUrl> urls;
  for (int i = 3; i < argc; ++i) urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  Source source(urls);
  source.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
  source.setFixedSize(80, 40);
  source.move(QString(argv[1]).toInt(), QString(argv[2]).toInt());
  source.show();
  return app.exec();
}
