// tollhaven-xls-read [--memory-mb N] <file>: writes the first sheet of an .xls workbook to standard output, for
// the program to read. freexl can fault on a damaged workbook; run here, such a fault ends this process only.
#include "exchange/office/XlsCellStream.h"
#include "exchange/office/tools/XlsWorkbook.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// The size this process's address space has now, so the limit below is a budget on top of it: under
// AddressSanitizer the process starts with terabytes of reserved shadow memory.
rlim_t AddressSpaceNow()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

void LimitMemory(unsigned long megabytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    const rlim_t wanted = AddressSpaceNow() + rlim_t(megabytes) * 1024 * 1024;
    if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max)
        limit.rlim_cur = wanted;
    setrlimit(RLIMIT_AS, &limit);
    // A fault leaves no core file behind in the user's folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

bool WriteAll(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    int at = 1;
    if (argc == 4 && std::strcmp(argv[1], "--memory-mb") == 0) {
        LimitMemory(std::strtoul(argv[2], nullptr, 10));
        at = 3;
    }
    if (argc != at + 1) {
        std::fprintf(stderr, "usage: %s [--memory-mb N] <file.xls>\n", argv[0]);
        return 2;
    }
    const QString fileName = QFile::decodeName(argv[at]);
    QByteArray out;
    try {
        out = xlscellstream::EncodeCells(ReadXlsWorkbook(fileName));
    } catch (const ESheetError &e) {
        out = xlscellstream::EncodeError(e.Message());
    } catch (const std::bad_alloc &) {
        out = xlscellstream::EncodeError(QStringLiteral("the workbook needs more memory than it may take"));
    }
    return WriteAll(out) ? 0 : 1;
}
