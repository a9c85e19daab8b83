/*
 * Start forks the process and returns fork's result: zero in the child, the child's id in the
 * parent.
 */
#include <unistd.h>

int Start() {
    return fork();
}
