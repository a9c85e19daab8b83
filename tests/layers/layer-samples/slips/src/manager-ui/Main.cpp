/*
 * Run lists the folder twice through the shell, then forks a child process that runs ls.
 */
#include "Main.h"
#include <qwidget.h>

#include <QtWidgets/QWidget>

void Run() {
    std::system("ls");
    ::system("ls");
    if (fork() == 0)
        execvp("ls", nullptr);
}
