/*
 * Opens the colour-number window with the system colour dialog as its chooser, then runs the event
 * loop.
 */
#include "tools/tintscout/Form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kj::tintscout::Form1 form;
    form.show();
    return app.exec();
}
