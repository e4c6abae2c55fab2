// Stands in for the webview's network process, built under its program name so that it is told
// apart as the real one is. The real one cannot run without the webview that starts it; what the
// application's end must allow for is only this: once its input (the link to the application)
// closes, it writes out what it holds and ends by itself.
//   WebKitNetworkProcess <release> <written>
// After its input closes it waits until a writer opens and closes the FIFO <release>, as though
// its writing took that long, then creates <written> and ends.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    char chunk[64];
    while (::read(STDIN_FILENO, chunk, sizeof chunk) > 0) {
    }
    int const release = ::open(argv[1], O_RDONLY);
    if (release < 0)
        return 1;
    while (::read(release, chunk, sizeof chunk) > 0) {
    }
    int const written = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0600);
    return written < 0 ? 1 : 0;
}
