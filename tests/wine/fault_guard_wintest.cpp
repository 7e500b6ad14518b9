// The guard around calls into the mail client's library, under Wine: every
// kind of fault comes back as its code instead of ending the program, the
// thread's exception chain is the same afterwards, a guard inside a guarded
// call keeps its fault to itself, and the thread goes on guarding calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "app/mail/fault_guard_win.h"

using namespace tavrin;

namespace {

volatile uintptr_t badAddress = 0x10;
volatile int zero = 0;

void* chainHead() { return reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ExceptionList; }

void returns(void* p) { *static_cast<int*>(p) = 42; }
void writesThroughBadPointer(void*) { *reinterpret_cast<volatile int*>(badAddress) = 1; }
void dividesByZero(void* p) { *static_cast<volatile int*>(p) = 7 / zero; }
void illegalInstruction(void*) { __asm__ __volatile__("ud2"); }
void raisesItsOwn(void*) { RaiseException(0xE0001234u, 0, 0, nullptr); }
// A fault some calls deep, with the stack in use on the way down.
__attribute__((noinline)) void deeper(int n) {
    volatile char room[256];
    room[n % 256] = char(n);
    if (n == 0) *reinterpret_cast<volatile int*>(badAddress) = room[0];
    else deeper(n - 1);
}
void faultsDeepDown(void*) { deeper(40); }

// A guarded call that guards a faulting call of its own and then returns.
void guardsItsOwnFault(void* p) {
    GuardedFault inner;
    bool returned = runGuarded(writesThroughBadPointer, nullptr, inner);
    *static_cast<uint32_t*>(p) = returned ? 0 : inner.code;
}

TEST(FaultGuard, EachFaultComesBackWithItsCode) {
    struct Case {
        const char* what;
        void (*fn)(void*);
        bool returned;
        uint32_t code;
    } cases[] = {
        {"a call that returns", returns, true, 0},
        {"access violation", writesThroughBadPointer, false, 0xC0000005u},
        {"integer division by zero", dividesByZero, false, 0xC0000094u},
        {"illegal instruction", illegalInstruction, false, 0xC000001Du},
        {"an exception the library raises", raisesItsOwn, false, 0xE0001234u},
        {"a fault forty calls deep", faultsDeepDown, false, 0xC0000005u},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            void* before = chainHead();
            int out = 0;
            GuardedFault fault;
            fault.code = 77;
            EXPECT_EQ(runGuarded(c.fn, &out, fault), c.returned) << c.what;
            EXPECT_EQ(fault.code, c.code) << c.what;
            EXPECT_EQ(chainHead(), before) << c.what << ": the exception chain is not as before";
            if (c.returned) EXPECT_EQ(out, 42) << c.what;
            else EXPECT_NE(fault.address, 0u) << c.what;
        }
    }
}

TEST(FaultGuard, AnInnerGuardKeepsItsFault) {
    void* before = chainHead();
    uint32_t innerCode = 0;
    GuardedFault outer;
    EXPECT_TRUE(runGuarded(guardsItsOwnFault, &innerCode, outer));
    EXPECT_EQ(innerCode, 0xC0000005u);
    EXPECT_EQ(outer.code, 0u);
    EXPECT_EQ(chainHead(), before);
}

// Another thread faults inside its guard while this one waits.
TEST(FaultGuard, WorksOnAnyThread) {
    struct Result {
        bool returned = true;
        uint32_t code = 0;
    } result;
    struct Thread {
        static DWORD WINAPI run(void* p) {
            Result* r = static_cast<Result*>(p);
            GuardedFault f;
            r->returned = runGuarded(writesThroughBadPointer, nullptr, f);
            r->code = f.code;
            return 0;
        }
    };
    HANDLE t = CreateThread(nullptr, 0, &Thread::run, &result, 0, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_FALSE(result.returned);
    EXPECT_EQ(result.code, 0xC0000005u);
}

}  // namespace
