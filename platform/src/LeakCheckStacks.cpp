// Sanitizer builds of the programs that start the real sound library: the
// stack of every allocation is taken from the unwind tables rather than from
// frame pointers.  A sound plugin that ALSA loads (and unloads again when the
// library is let go after a failed start) is built without frame pointers, so
// the fast way stops at its first frame, which names no module once it is
// unloaded; taken this way the stack goes on into the sound libraries that
// stay loaded, and scripts/lsan-suppressions.txt, which names them, matches.
// LSAN_OPTIONS still overrides it.  Added by talvor_sound_leak_checks().
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
