// A shared object without an export directory: the stand-in's loader must
// refuse it, even though it exports an ordinary C symbol.
extern "C" int PlainFunction()
{
    return 7;
}
