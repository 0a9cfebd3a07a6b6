// Encrypted documents come from anywhere: the check of a whole file and the
// key setup must take any bytes, truncated or altered.
#include "files/EncryptedDocument.h"

#include "FuzzerFlags.h"
#include "document/Document.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

// Most inputs leave a few bytes of the manager's state allocated, and the
// leak check that follows each such input costs more than the input (the
// sanitizer's check at exit still runs); the entropic schedule's weighing
// costs about as much again. The whole file is deciphered, so a run costs
// its length; the container's branches are all reached by 512 bytes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-detect_leaks=0", "-entropic=0", "-max_len=512"});
    return 0;
}

// One file for all inputs: each input replaces its bytes. The check reads
// and deciphers the whole file after the key step; deciphering the bytes a
// second time would run the same code again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("encrypted", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    static TSecretText password;
    if (password.Empty())
        ScramblePassword("fuzz password", password);
    if (ProbeEncryptedDocument(data, size, size))
        CheckEncryptedFile(fd, "fuzz.cod", password);
    return 0;
}
