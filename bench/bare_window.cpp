// A bare Qt window of the main window's shape and nothing else: the floor
// the program's start-up is measured against (bench/startup.py). It appends
// "ready" to the file named on its command line once it has shown, at the
// point where the program runs its first activation.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

class TBareWindow : public QMainWindow {
public:
    explicit TBareWindow(QString Marker)
        : FMarker(std::move(Marker))
    {
        setWindowTitle(QStringLiteral("Pelko Vivozav"));
        setFixedSize(560, 601);
    }

protected:
    void showEvent(QShowEvent* Event) override
    {
        QMainWindow::showEvent(Event);
        if (FShown) return;
        FShown = true;
        QTimer::singleShot(0, this, [this] {
            QCoreApplication::processEvents(); // painted, as the program lets it be
            QFile F(FMarker);
            if (F.open(QIODevice::Append)) F.write("ready\r\n");
        });
    }

private:
    QString FMarker;
    bool FShown = false;
};

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    if (argc < 2) return 2;
    TBareWindow W(QString::fromLocal8Bit(argv[1]));
    W.show();
    return App.exec();
}
