// The same words where they do no harm: in comments, in strings, as members.
#include "Main.h"
// #include <qwidget.h>
/* #include <QWidget>
   std::system("ls"); fork() */
#include <queue>

const char* Said = "std::system(\"ls\") and fork() \\";
const char* Raw = R"x(system("ls") "quoted" )" fork())x";
const char Quote = '"';
const int Many = 1'000;
const char* After = "system(";

void Run(TLocale& locale, TProcess* process) {
    locale.system();
    process->fork();
    TLocale::system();
    int forked = 0; // fork(
    (void)forked;
}
