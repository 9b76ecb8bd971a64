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

// ---- C descriptors ---------------------------------------------------------
// The functions C code calls on a CFI_cdesc_t (kestle/types/cfi.h).  Each
// returns a status code of kestle::cfi (0 success) and issues no message;
// a descriptor is changed only once every check of the call has passed.
// Every descriptor given is checked first, the result before the source, in
// this order: version 8, rank 4, type 5, attribute 6, element length 3, and,
// for an array with storage, extents 7.  Indices and bounds are 64-bit.
struct CFI_cdesc_t;

// The version is refused unless it is kestle::cfi::CFI_VERSION.  Character,
// structure and other types take elem_len (not 0); the others the length
// their type implies.  Dimensions are filled only with a base address:
// lower bounds 0, strides of a contiguous array.
KESTLE_EXPORT int32_t for_CFI_establish(CFI_cdesc_t *dv, void *base_addr, int64_t attribute, int64_t type,
                                        uint64_t elem_len, int64_t rank, const int64_t *extents, int32_t version);
// The element at the subscripts, or null for an invalid descriptor, no
// storage or a subscript out of bounds (the last dimension of an
// assumed-size array has no bounds).
KESTLE_EXPORT void *for_CFI_address(const CFI_cdesc_t *dv, const int64_t *subscripts);
// ALLOCATE of an allocatable (2) or pointer (1) with the bounds given; the
// length argument counts for character only.  9 when an extent is negative,
// when the size or a stride does not fit in 63 bits, or when no storage is
// had.
KESTLE_EXPORT int32_t for_CFI_allocate(CFI_cdesc_t *dv, const int64_t *lower_bounds, const int64_t *upper_bounds,
                                       uint64_t elem_len);
KESTLE_EXPORT int32_t for_CFI_deallocate(CFI_cdesc_t *dv);
// 1 or 0; 0 for an invalid descriptor or one without storage.
KESTLE_EXPORT int32_t for_CFI_is_contiguous(const CFI_cdesc_t *dv);
// Points an established result at a section of the source; a zero stride
// drops its dimension.  Null bounds or strides mean the source's bounds and
// stride 1.  The bounds are the caller's to keep within the source.
KESTLE_EXPORT int32_t for_CFI_section(CFI_cdesc_t *result, const CFI_cdesc_t *source, const int64_t *lower_bounds,
                                      const int64_t *upper_bounds, const int64_t *strides);
// Points the result at the part of each source element that begins
// displacement bytes in; elem_len counts for character, structure and other
// results only.
KESTLE_EXPORT int32_t for_CFI_select_part(CFI_cdesc_t *result, const CFI_cdesc_t *source, uint64_t displacement,
                                          uint64_t elem_len);
// Pointer assignment: the result (a pointer) takes the source's storage and
// shape, with the lower bounds given when they are; a null source
// disassociates it.
KESTLE_EXPORT int32_t for_CFI_setpointer(CFI_cdesc_t *result, const CFI_cdesc_t *source,
                                         const int64_t *lower_bounds);

// ---- OpenMP private copies and reductions -----------------------------------
// The outer array is the variable a clause names, as it is outside the
// construct; its private copy is contiguous, from the C heap.  An
// unsupported element length, type or operator ends the process by abort()
// without a message.  Nothing here keeps state or takes a lock: combining
// calls into one outer array are run one after another by the caller.
//     FIRSTPRIVATE (A):  _f90_alloc_private(&pa, &a); _f90_firstprivate_copy(&pa, &a);
//                        ... the construct works on pa ...
//     LASTPRIVATE (A):   _f90_lastprivate_copy(&pa, &a); _f90_free_private(&pa);
//     REDUCTION (+:A):   _f90_alloc_private(&pa, &a); _f90_reduction_init(&pa, 1, type);
//                        ... each thread accumulates into pa ...
//                        _f90_reduction_final(&a, &pa, 1, type); _f90_free_private(&pa);
// The private descriptor has room for the outer array's rank triples (the
// SIMD builder one more).

// Shapes the private descriptor after the outer one (words 1 to 5 copied,
// contiguous strides, lower bounds kept) and stores the address of its
// storage in word 0, which is also returned.  Storage that cannot be had is
// the severe message 41.
KESTLE_EXPORT void *_f90_alloc_private(dope_vector *priv, const dope_vector *outer);
KESTLE_EXPORT void _f90_free_private(dope_vector *priv);
// Every element between the outer array (strided, of rank at most 31) and
// the private copy; a scalar private copy is one element of the outer
// length.  A strided outer array takes element lengths 1, 2, 4, 8, 16 and
// 32 only.
KESTLE_EXPORT void _f90_firstprivate_copy(dope_vector *priv, const dope_vector *outer);
KESTLE_EXPORT void _f90_lastprivate_copy(dope_vector *priv, dope_vector *outer);
// A contiguous descriptor shaped after the old one, null base, for storage
// the caller provides; word 5 and the result are its byte size.
KESTLE_EXPORT int64_t _f90_dope_vector_init(dope_vector *to, const dope_vector *from);
// The same for one copy per SIMD lane, the copies one after another: one
// more dimension {lanes, bytes of a copy, 1}; word 5 the bytes of one copy,
// the result its element count.  Ranks 1 to 6 only.
KESTLE_EXPORT int64_t _f90_simd_dope_vector_init(dope_vector *to, const dope_vector *from, int32_t lanes);

// Reduction type codes: 1 to 8 the integers of 1, 2, 4 and 8 bytes (odd
// unsigned, even signed), 9 REAL(4), 10 REAL(8), 13 REAL(16), 20 COMPLEX(4),
// 21 COMPLEX(8), 23 COMPLEX(16).  Operator codes: 1 +, 2 *, 3 - (combined
// as +), 4 MAX, 5 MIN, 6 .AND., 7 .OR., 8 IAND, 9 IOR, 10 IEOR, 11 XOR,
// 12 .EQV., 13 .NEQV.; reals take 1 to 5, complex 1 to 3, integers all
// (and type code 1 the identity 0 of operator 0).  Integers wrap; the
// logical operators compare the operands' low bits and give 1 or 0.

// The operator's identity into every element of the private copy.
KESTLE_EXPORT void _f90_reduction_init(dope_vector *priv, int32_t op, int32_t type);
KESTLE_EXPORT void _f90_reduction_init_array(void *base, int64_t count, int32_t op, int32_t type);
// outer = outer op private, element by element over the outer array (a
// scalar outer array is one element).  An integer operator out of the
// table changes nothing.  With the SIMD flag set, private element i is
// element i * lanes of the private storage: lane 0 of interleaved lanes.
KESTLE_EXPORT void _f90_reduction_final(dope_vector *outer, const dope_vector *priv, int32_t op, int32_t type);
KESTLE_EXPORT void _f90_simd_reduction_final(dope_vector *outer, const dope_vector *priv, int32_t op,
                                             int32_t type, int32_t lanes, int32_t simd);
// The same over n contiguous elements, the element length from the type.
KESTLE_EXPORT void _f90_simd_reduction_final_array(void *outer, const void *priv, int64_t n, int32_t lanes,
                                                   int32_t simd, int32_t op, int32_t type);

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
