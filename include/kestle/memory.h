// Memory and array services: the entries compiled code and the rest of the
// run time call.
#pragma once

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/dope.h"
#include "kestle/types/dyncom.h"

KESTLE_BEGIN_C

// ---- ALLOCATE and DEALLOCATE -------------------------------------------------
// Compiled code computes the byte size (checking it with for_check_mult_overflow
// and setting flag 0x10 when it overflowed) and passes the address of the
// pointer variable:
//     ALLOCATE (A(N), STAT=S)  ->  S = for_alloc_allocatable(N * 4, &a.base, 0x1 | align)
//     DEALLOCATE (A)           ->  for_dealloc_allocatable(a.base, 0); a.base = 0
// Flags: 0x1 STAT= present (errors are returned, else reported and fatal),
// 0x4 the object cannot be deallocated, 0x8 page alignment, 0x10 the size
// computation overflowed, bits 16 to 20 n for an alignment of 2^n (at least 32).
// The deallocation entries take the storage address and leave the variable.
KESTLE_EXPORT int32_t for_allocate(int64_t size, void **var, int32_t flags);
KESTLE_EXPORT int32_t for_allocate_handle(int64_t size, void **var, int32_t flags);
KESTLE_EXPORT int32_t for_alloc_allocatable(int64_t size, void **var, int32_t flags);
KESTLE_EXPORT int32_t for_alloc_allocatable_handle(int64_t size, void **var, int32_t flags);
KESTLE_EXPORT int32_t for_deallocate(void *storage, int32_t flags);
KESTLE_EXPORT int32_t for_deallocate_handle(void *storage, int32_t flags);
KESTLE_EXPORT int32_t for_dealloc_allocatable(void *storage, int32_t flags);
KESTLE_EXPORT int32_t for_dealloc_allocatable_handle(void *storage, int32_t flags);

// The product of n factors (unsigned 32-bit, or unsigned 64-bit for the second
// form) into *result: 0, or 1 when it overflows, storing nothing then.
KESTLE_EXPORT int32_t for_check_mult_overflow(uint32_t *result, int32_t n, ...);
KESTLE_EXPORT int32_t for_check_mult_overflow64(uint64_t *result, int32_t n, ...);

// The FASTMEM policy of ALLOCATE: 1 no retry (the default), 2 retry with a
// warning, 3 retry.  Another value is ignored; the previous policy is
// returned either way.
KESTLE_EXPORT int32_t for_set_fastmem_policy(int32_t policy);
// The high-bandwidth-memory availability code, fixed at the first call.
KESTLE_EXPORT int32_t for_get_hbw_availability(void);

// ---- Dope vectors and derived-type descriptors -------------------------------

// Fills a descriptor from rank triples {lower, upper, stride} of a section of
// a contiguous array whose elements are elem_len bytes; keeps flags 0x1, 0x2
// and 0x4 only.
KESTLE_EXPORT void for_descriptor_assign(dope_vector *dv, void *base, int64_t elem_len, int32_t flags,
                                         int32_t rank, const int32_t *triples);
// -1 for null; a scalar's element length; else extent * byte stride of the
// last dimension.
KESTLE_EXPORT int64_t _f90_dope_vector_size(const dope_vector *dv);
// The value of the length parameter whose identifier (its offset) is given,
// 1 when the list has none.
KESTLE_EXPORT int64_t for_get_len_param_val(const type_info_list *list, int64_t identifier);
// The record without length parameters that a parameterized type's chain
// leads to; the record itself otherwise.
KESTLE_EXPORT const dyntyp *for_get_dyntyp_no_pdt(const dyntyp *type);

// The services the derived-type entries share.  An (xdesc, object argument)
// pair is resolved to the object's base address, its extension words, the
// descriptor carrying its shape and both flag words; the extension word 8 of
// a defined descriptor without 0x200 and 0x400 is cleared on the way.
KESTLE_EXPORT void for__get_descr_parts(dope_vector *xdesc, void *object, void **base, xdesc_ext **ext,
                                        dope_vector **shape, uint64_t *flags, uint64_t *shape_flags);
// The first entry of a list and its count; null and 0 for a null list.
KESTLE_EXPORT comp_entry *for__get_list_and_count(const comp_list *list, int32_t *count);
// The first entry of the defined-assignment list that a type-information
// list names (its code-5 entry), with that list's count.  Null and the count
// untouched when there is none; null and 0 for a null list.
KESTLE_EXPORT comp_entry *for__get_def_assign_list_and_count(const type_info_list *list, int32_t *count);
// The element count of a (of b when the ranks differ); 1 for a scalar.
KESTLE_EXPORT int64_t for__calc_num_elts(const dope_vector *a, const dope_vector *b);
KESTLE_EXPORT int32_t for__qnca_has_vector_subs(const dope_vector *dv);
KESTLE_EXPORT int32_t for__qnca_dim_has_vector_subs(dope_dim dim);

// The element walk, in array element order.  The index vector holds one
// position per dimension (1-based, or the current subscript value of a
// vector-subscripted dimension); the position vector counts the subscript
// values consumed.  Both trios take the same arguments, so a caller calls
// whichever for__set_indices_routine chose with the vector-subscript ones:
//     n = for__calc_num_elts(dv, dv);  if (n == 0) return;
//     for__set_indices_routine(dv, &init, &update, &addr);
//     init(index, rank, dv, position);
//     do visit(addr(index, dv, base)); while (update(index, dv, position) == 0);
typedef void (*for_init_indices_fn)(int64_t *index, int32_t rank, const dope_vector *dv, int64_t *position);
typedef int32_t (*for_update_indices_fn)(int64_t *index, const dope_vector *dv, int64_t *position);
typedef char *(*for_current_addr_fn)(const int64_t *index, const dope_vector *dv, char *base);

KESTLE_EXPORT void for__set_indices_routine(const dope_vector *dv, for_init_indices_fn *init,
                                            for_update_indices_fn *update, for_current_addr_fn *addr);
KESTLE_EXPORT void for__init_indices(int64_t *index, int32_t rank, const dope_vector *, int64_t *);
KESTLE_EXPORT void for__init_indices_vs(int64_t *index, int32_t rank, const dope_vector *dv, int64_t *position);
// 0 while there is a next element, 1 when the walk is finished.
KESTLE_EXPORT int32_t for__update_indices(int64_t *index, const dope_vector *dv, int64_t *);
KESTLE_EXPORT int32_t for__update_indices_vs(int64_t *index, const dope_vector *dv, int64_t *position);
KESTLE_EXPORT char *for__get_current_addr(const int64_t *index, const dope_vector *dv, char *base);
KESTLE_EXPORT char *for__get_current_addr_vs(const int64_t *index, const dope_vector *dv, char *base);

// ---- Derived-type services -------------------------------------------------
// Each takes an (xdesc, object argument) pair as compiled code passes it.

// Every element gets the type's default image; length-dependent components
// keep their bytes.
KESTLE_EXPORT void for_default_init(dope_vector *xdesc, void *object);
// Copies one element of size bytes, passing over the components the entries
// list (their descriptors or storage are the deep copy's concern).
KESTLE_EXPORT void for__copy_record(const void *src, void *dst, int64_t size, const comp_entry *entries,
                                    int32_t count);
// Stores the size-byte value into count elements (size 0, 1, 2, 4, 8, 16 or
// 32; another size is fatal 48); a negative count fills nothing.  Returns 0.
KESTLE_EXPORT int32_t for_array_initialize(void *array, int32_t size, int32_t count, const void *value);
// ALLOCATE (for_alloc_allocatable when allocatable is non-zero), then the
// fill of byte_size / elem_size elements.
KESTLE_EXPORT int32_t for_alloc_and_init(int64_t byte_size, void **var, int32_t flags, int32_t elem_size,
                                         const void *value, int32_t allocatable);

// ALLOCATE of a parameterized type: storage, default value, length
// parameters in every element, then the length-dependent components.
KESTLE_EXPORT int32_t for_alloc_pdtlen(dope_vector *xdesc, void *object, int32_t flags);
// DEALLOCATE of a derived-type object with its allocatable components:
// 153 when it is not allocated, 173 for foreign storage.
KESTLE_EXPORT int32_t for_deallocate_all(dope_vector *xdesc, void *object, int32_t flags);
// The same without the checks (an unallocated object is 0), freeing the
// object unless its storage is foreign; the second form leaves storage that
// depends on length parameters.
KESTLE_EXPORT int32_t for_dealloc_all_nocheck(dope_vector *xdesc, void *object, int32_t flags);
KESTLE_EXPORT int32_t for_dealloc_all_nopdtlen(dope_vector *xdesc, void *object, int32_t flags);

// FINAL subroutines of the object, then of its finalizable components, then
// of its parent part.
KESTLE_EXPORT void for_finalize(dope_vector *xdesc, void *object);

// ---- Deep copy and assignment of derived types --------------------------------
// Each takes the source pair, the destination pair and the allocation flags
// (0x1 STAT= present: errors are returned, else reported and fatal).
//     ALLOCATE (B, SOURCE=A)  ->  for_alloc_copy(xa, a, xb, b, flags)
//     ALLOCATE (B, MOLD=A)    ->  for_alloc_mold(xa, a, xb, b, flags)
//     B = A                   ->  for_alloc_assign(xa, a, xb, b, flags)
// The ALLOCATE forms give B storage of its own for every allocatable
// component (151 when B is allocated already, 190 from an unallocated
// SOURCE=); MOLD= copies the shape and type only, default-initialised.  The
// assignment keeps B's storage when its count and element length fit and
// otherwise frees it deeply and allocates anew (122 into an unassociated
// pointer, 123 from a scalar into an unallocated array, 189 for different
// types unless B is polymorphic, 195 for a coarray that would need storage).
// The second assignment form never gives foreign storage (0x2) new storage.
KESTLE_EXPORT int32_t for_alloc_copy(dope_vector *src_xdesc, void *src, dope_vector *dst_xdesc, void *dst,
                                     int32_t flags);
KESTLE_EXPORT int32_t for_alloc_mold(dope_vector *src_xdesc, void *src, dope_vector *dst_xdesc, void *dst,
                                     int32_t flags);
KESTLE_EXPORT int32_t for_alloc_assign(dope_vector *src_xdesc, void *src, dope_vector *dst_xdesc, void *dst,
                                       int32_t flags);
KESTLE_EXPORT int32_t for_alloc_assign_v2(dope_vector *src_xdesc, void *src, dope_vector *dst_xdesc, void *dst,
                                          int32_t flags);

// ---- Array copy-in and copy-out ------------------------------------------------
// Around a call that needs the elements of a described array contiguous:
//     t = for_array_copy_in(&a);  callee(t);  for_array_copy_out(t, &a);
// Copy-in returns a's base when a is contiguous, else a dense temporary
// (malloc; fatal 718 when there is no room); copy-out writes it back into
// a's elements and frees it, and does nothing given a's base.
KESTLE_EXPORT int32_t for_contig_array(const dope_vector *dv);
KESTLE_EXPORT void *for_array_copy_in(const dope_vector *dv);
KESTLE_EXPORT void for_array_copy_out(void *temp, const dope_vector *dv);

// ---- Assignment to allocatable variables and shape checks ---------------------
// Before A = expr with A allocatable, compiled code passes A's descriptor and
// one describing the value (element length and shape):
//     p = for_realloc_lhs(&a, &value, alloc_flags);  then store into a
// A keeps its storage (and bounds) when it is allocated with the value's
// element length and extents, or the value is a scalar of its length;
// otherwise it is freed and given dense storage of the value's shape and
// bounds (flags 0x1 | 0x4).  Fatal 123 for a scalar into an unallocated
// array, 195 for a coarray; under STAT= (0x1) a failed allocation leaves A
// unallocated and the result null.
KESTLE_EXPORT void *for_realloc_lhs(dope_vector *lhs, const dope_vector *rhs, int32_t flags);
// Before an assignment between pointer targets: fatal 122 when A is not
// associated, 659 when B is not, 747 for the first dimension whose extents
// differ; a scalar B conforms.
KESTLE_EXPORT void for_check_shape(const dope_vector *a, const dope_vector *b);

// ---- Dynamic COMMON --------------------------------------------------------------
// A procedure that uses dynamic COMMON blocks calls f90_dyncom with its
// dyncom_block before touching them; afterwards every entry's pointer
// variable holds its block's address.  A new block gets the declared size
// rounded up to 8 from the installed routine, else the program's own
// _FTN_ALLOC, else the heap (filled with 0x81 under flag bit 0); a known
// block declared larger than its storage, or storage that cannot be had, is
// reported and ends the program (585).
KESTLE_EXPORT void f90_dyncom(const dyncom_block *block);
// Installs the allocation routine (null removes it); returns the one before.
KESTLE_EXPORT for_ftn_alloc_fn for__set_ftn_alloc(for_ftn_alloc_fn routine);
// The allocation as f90_dyncom makes it: installed routine, _FTN_ALLOC or
// the heap.
KESTLE_EXPORT void do_ftn_alloc(void **address, int64_t *size, const char *name);
// The heap allocation as a routine of its own; a size the heap refuses
// becomes 0.
KESTLE_EXPORT void default_FTN_ALLOC(void **address, int64_t *size);

KESTLE_END_C
