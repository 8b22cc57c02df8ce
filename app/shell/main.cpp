/*
 * Passes the command line to LVApplicationMain and returns its exit code.
 */
#include "LVApplicationMain.h"

int main(int argc, char** argv)
{
    return LVApplicationMain(argc, argv);
}
