#ifndef TESTS_SUPPORT_PROCESS_SYSTEMCALLFILTER_H
#define TESTS_SUPPORT_PROCESS_SYSTEMCALLFILTER_H

// A system that lacks a system call, or one of its flags, as an older kernel,
// a file system or a sandbox's filter makes it: a seccomp filter that fails
// the call with an error. For a child process of the test (ChildCall.h): the
// filter holds for the rest of the process's life and for what it starts.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/prctl.h>

namespace testprocess
{

/**
 * Makes the system call number nr fail with err in this process from now
 * on: every call, or with anyBits non-zero only the calls whose argument
 * argument (0 to 5) has one of those bits among its lower 32. False when
 * the filter could not be installed (no seccomp, or not x86-64, the
 * architecture whose numbers it checks).
 */
inline bool failSystemCall( long nr, int err, int argument = 0, uint32_t anyBits = 0 )
{
#if defined(__x86_64__)
	const unsigned char otherwise = anyBits != 0 ? 2 : 0;
	struct sock_filter filter[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
		// Another call: allowed (jump over the argument test and the error).
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, static_cast<unsigned char>(1 + otherwise)),
		// The argument's lower 32 bits (little-endian), when they count.
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(struct seccomp_data, args) + 8 * argument)),
		BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, anyBits, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(err) & SECCOMP_RET_DATA)),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	// Without the argument test, the error follows the number's test directly.
	struct sock_filter plain[] = {filter[0], filter[1], filter[2], filter[3], filter[4], filter[7], filter[8]};
	struct sock_fprog program;
	program.len = anyBits != 0 ? sizeof(filter) / sizeof(filter[0]) : sizeof(plain) / sizeof(plain[0]);
	program.filter = anyBits != 0 ? filter : plain;
	return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
#else
	(void)nr;
	(void)err;
	(void)argument;
	(void)anyBits;
	return false;
#endif
}

} // testprocess

#endif
