// Running a shell command from a test and reading what it prints.
#ifndef TEST_COMMAND_H
#define TEST_COMMAND_H

#include <sys/wait.h>

#include <cstdio>
#include <string>

// Runs cmd through the shell; *out receives its standard output. Returns
// its exit status, or -1 when it could not start or did not exit normally.
inline int RunCommand(const std::string &cmd, std::string *out)
{
    out->clear();
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out->append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
