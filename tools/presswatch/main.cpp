/*
 * Shows the key-code window and runs the event loop until it is closed.
 */
#include "tools/presswatch/Form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kj::presswatch::Form1 form;
    form.show();
    return app.exec();
}
