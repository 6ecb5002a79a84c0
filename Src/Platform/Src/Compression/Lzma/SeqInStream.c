/* Reads of an exact size over the SDK's sequential input: declared by the SDK's Types.h, whose
   implementation Debian does not ship. A read that delivers nothing before size is reached is
   the end of the input. */
#include "Types.h"

SRes SeqInStream_Read2(ISeqInStream *stream, void *buf, size_t size, SRes errorType)
{
  Byte *at = (Byte *)buf;
  while (size != 0)
  {
    size_t processed = size;
    SRes res = stream->Read(stream, at, &processed);
    if (res != SZ_OK)
      return res;
    if (processed == 0)
      return errorType;
    at += processed;
    size -= processed;
  }
  return SZ_OK;
}

SRes SeqInStream_Read(ISeqInStream *stream, void *buf, size_t size)
{
  return SeqInStream_Read2(stream, buf, size, SZ_ERROR_INPUT_EOF);
}

SRes SeqInStream_ReadByte(ISeqInStream *stream, Byte *buf)
{
  size_t processed = 1;
  SRes res = stream->Read(stream, buf, &processed);
  if (res != SZ_OK)
    return res;
  return processed == 1 ? SZ_OK : SZ_ERROR_INPUT_EOF;
}
