// kv520: chooses the front end, the instrument and the drives, then runs the program.
#include <cstdio>

int main(int argc, char** argv)
{
    std::puts("kv520 " KV_VERSION);
    return 0;
}
