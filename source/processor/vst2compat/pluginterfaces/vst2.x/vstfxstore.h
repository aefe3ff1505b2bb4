#pragma once

// The layout of a VST2 "CcnK"/"FBCh" chunk bank, which JUCE's VST3 client reads and writes when
// its class identifiers are VST2-compatible. All fields are big-endian in the stream; the chunk
// starts 160 bytes into the bank. This header is included inside a namespace, so it includes
// nothing itself.

struct fxBank
{
    int chunkMagic;
    int byteSize;
    int fxMagic;
    int version;
    int fxID;
    int fxVersion;
    int numPrograms;
    char future[128];

    union
    {
        struct
        {
            int size;
            char chunk[8];
        } data;
    } content;
};
