#include "Form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kj::Form1 form;
    form.ShowFullScreen();
    return app.exec();
}
