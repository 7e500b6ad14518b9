#include "app/mail/fault_guard_win.h"

#include <windows.h>

namespace tavrin {

namespace {

#if defined(__i386__)

// The frame the system's exception dispatcher finds through the thread's
// chain at fs:0. The first two fields are the system's record; the rest is
// ours, found from the record's address.
struct GuardFrame {
    GuardFrame* previous;
    void* handler;
    void* resume[5];   // for __builtin_setjmp / __builtin_longjmp
    GuardedFault* fault;
};

GuardFrame* chainHead() {
    GuardFrame* head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void setChainHead(GuardFrame* head) { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// Unwinds every frame above the target (calling their handlers with the
// unwinding flag, as the system does for a handled fault). The system's
// routine does not keep ebx, esi and edi, so they are saved around it.
__attribute__((noinline)) void unwindTo(GuardFrame* target, EXCEPTION_RECORD* record) {
    void* routine = reinterpret_cast<void*>(&RtlUnwind);
    __asm__ __volatile__(
        "pushl %%ebx\n\t"
        "pushl %%esi\n\t"
        "pushl %%edi\n\t"
        "pushl %%ebp\n\t"
        "pushl $0\n\t"
        "pushl %1\n\t"
        "pushl $0\n\t"
        "pushl %0\n\t"
        "call *%2\n\t"
        "popl %%ebp\n\t"
        "popl %%edi\n\t"
        "popl %%esi\n\t"
        "popl %%ebx\n\t"
        : "+c"(target), "+d"(record), "+a"(routine)
        :
        : "memory", "cc");
}

extern "C" EXCEPTION_DISPOSITION __cdecl guardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                      void*) {
    // Unwinding passes (ours or an outer one's) have nothing to clean here.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    GuardFrame* g = static_cast<GuardFrame*>(frame);
    g->fault->code = record->ExceptionCode;
    g->fault->address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    unwindTo(g, record);
    // Back on the guard's own frame: it is the chain's head again.
    setChainHead(g->previous);
    __builtin_longjmp(g->resume, 1);
}

__attribute__((noinline)) bool guardedCall(void (*fn)(void*), void* arg, GuardedFault& fault) {
    GuardFrame frame{};
    GuardFrame* f = &frame;
    f->handler = reinterpret_cast<void*>(&guardHandler);
    f->fault = &fault;
    if (__builtin_setjmp(f->resume)) return false;   // the handler came back here
    f->previous = chainHead();
    setChainHead(f);
    fn(arg);
    setChainHead(f->previous);
    return true;
}

#endif

}  // namespace

bool runGuarded(void (*fn)(void*), void* arg, GuardedFault& fault) {
    fault = GuardedFault{};
#if defined(__i386__)
    return guardedCall(fn, arg, fault);
#else
#error "the fault guard is written for 32-bit x86 only"
#endif
}

}  // namespace tavrin
