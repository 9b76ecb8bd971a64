// Units and files: the services the other subsystems call.
//
// A statement takes its unit at its start and gives it back at its end:
//
//   LUB *lub = nullptr;
//   int r = for__acquire_lun(unit, &lub, blk, sk_write);   // blk->io_lub = lub
//   ... the statement's work ...
//   for__release_lun(unit);                                 // or for__io_return
//
// A second statement on an ordinary unit that a statement holds gets
// message 40; units opened for asynchronous transfer wait in the lock layer.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "kestle/export.h"
#include "kestle/types/aio_ctl.h"
#include "kestle/types/close_args.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"
#include "kestle/types/name_request.h"
#include "kestle/types/open_args.h"
#include "kestle/types/threadstor.h"

KESTLE_BEGIN_C

// ---- the unit table ----------------------------------------------------------

KESTLE_EXPORT extern lub_slot for__lub_table[kestle::table::slots];
KESTLE_EXPORT extern for_threadstor for__static_threadstor_private;

// A zeroed LUB holding only the unit number, linked into no table (unit -5
// also gets its ISB block).  0 or 41.
KESTLE_EXPORT int32_t for__create_lub(int32_t unit, LUB **out);

// Finds or creates the unit's LUB and takes it for the statement: 0, 32, 40,
// 41 or the number of writing another unit's pending record.
KESTLE_EXPORT int32_t for__acquire_lun(int32_t unit, LUB **out, io_block *blk, int32_t kind);
KESTLE_EXPORT int32_t for__release_lun(int32_t unit);
// The pending-record step of acquisition, with the recorded kind: writes the
// record another unit left pending on the unit's file first.
KESTLE_EXPORT int32_t process_existing_lub(LUB *lub, int32_t kind);
// The seven static LUBs of units -4, -3, -2, -1, 0, 5 and 6, unconnected;
// start-up calls it once.
KESTLE_EXPORT void for__preconnected_units_create(void);

// ---- retiring units, the walk, NEWUNIT, the open-file table ------------------

KESTLE_EXPORT int32_t for__deallocate_lub(int32_t unit);
KESTLE_EXPORT int32_t free_evaporated_LUBS(void);
KESTLE_EXPORT extern int32_t for__evaporate_list_flag;

// The next unit of a walk over the unit table: start with *slot = -1; the walk
// has ended when it stores -1 there.  0, the pending-record step's number, or
// 2 when the walk stopped making progress.
KESTLE_EXPORT int32_t for__get_next_lub(LUB **cursor, int32_t *slot, int32_t kind);
KESTLE_EXPORT int32_t find_min_lun(int32_t slot);

KESTLE_EXPORT int32_t for__get_free_newunit(int32_t *unit, int64_t type_code);
KESTLE_EXPORT void for__release_newunit(int32_t unit);
KESTLE_EXPORT extern uint32_t *for__newunit_mask;
KESTLE_EXPORT extern int32_t for__newunit_curr;
KESTLE_EXPORT extern int32_t for__newunit_flag;

KESTLE_EXPORT extern for_file_bucket for__file_info_hash_table[kestle::file_table::buckets];
KESTLE_EXPORT int32_t for__add_to_lf_table(LUB *lub);
KESTLE_EXPORT int32_t for__rm_from_lf_table(LUB *lub);

// ---- specifiers and their values ------------------------------------------------

// The value code of a character specifier: the text upper-cased (letters a
// to z only) and cut after its last non-blank (never below one character),
// looked up in the keyword's value table.  0 with *value set, or the kind's
// message for a text not in the table: 45 (kind 1, OPEN), 115 (kind 2,
// CLOSE), 116 (kind 3, every other statement).  A keyword without a table
// ends the program with message 8.
KESTLE_EXPORT int32_t for__open_key(const char *text, int32_t length, int32_t keyword, int64_t *value,
                                    int32_t kind);

// Parses OPEN's specifier list into the block (zeroed first): 0, 48 for a
// keyword OPEN does not accept or a malformed item, 45 for a value not in
// its table (IOMSG= later in the list is still recorded then), or message 8.
KESTLE_EXPORT int32_t for__open_args(const uint8_t *key_desc, const uint64_t *key_args, open_arg_block *block);

// The first IOMSG= of a specifier list: its address and length are stored
// when one is found before the end item, a malformed item or a keyword code
// outside 2 to 87; otherwise nothing is stored.
KESTLE_EXPORT void for__find_iomsg(const uint8_t *key_desc, const uint64_t *key_args, dsc_itm_info *item,
                                   dsc_dims *dims, char **iomsg, int64_t *iomsg_len);

// ---- the default connection -------------------------------------------------------

// Connects a held, unconnected unit that a statement needs: access, status
// and form are value codes of key_access, key_status and key_form (-1 for
// all three: only make an unconnected preconnected unit exist in its
// connected form, as INQUIRE needs).  The caller has stamped the
// compile-time unit options.  A preconnected unit takes its own defaults:
// its variable (FOR_READ, FOR_ACCEPT, FOR_TYPE, FOR_PRINT, "FORT%d") names
// its file, else it is connected to its standard stream, formatted and
// sequential, whatever the statement needs.  0 or the opening procedure's
// message number, not reported: the caller discards the half-built unit.
KESTLE_EXPORT int32_t for__open_default(LUB *lub, int32_t access, int32_t status, int32_t form);

// A device name of the compatibility dialect (CON, PRN, NUL, COM1, ...):
// its device code, or -1 for any other name and for every name of a unit
// outside the dialect.  An extension is cut off the name in place; the
// unit's console bit is set for CON and cleared for the others.  Nothing
// in the library calls it.
KESTLE_EXPORT int32_t for__is_special_device(LUB *lub, char *name);

struct for_special_device {
    char name[10];      // upper case, NUL-padded
    int8_t code;
    uint8_t flags;      // bit 0: the console
};
static_assert(sizeof(for_special_device) == 12);
KESTLE_EXPORT extern const for_special_device for_special_device_table[15];

// ---- the file of a new connection: its name, byte order and terminator ------
//
// The opening procedure resolves the name first, then, once the connection's
// form is known, sets the byte order of an unformatted, binary or
// length-byte-blocked unit and the terminator of a formatted one:
//
//   char name[kestle::file_name::buffer_size];
//   int32_t open_needed = 1, positioning = 1;
//   name_request rq{status, file, file_len, default_file, default_file_len};
//   int32_t r = for__compute_filename(lub, &rq, name, &open_needed, &positioning);
//   ... open(2) unless open_needed is 0 ...
//   r = for__set_foreign_bits(lub, block);     // or for__set_terminator_option(lub)

// The full name of the unit's file in name (a buffer of 4097 bytes, the
// name NUL-terminated): FILE= trimmed, else the "FORT%d" variable, else a
// standard stream or "fort.%d"; a relative name joined to the default-file
// text or the current directory, "~/" expanded from HOME.  STATUS='SCRATCH'
// on an unconnected unit creates the file (mode 0600) in FORT_TMPDIR,
// TMPDIR, the directory of a relative name, or the current directory, and
// stores its descriptor in the unit; so does a standard stream, which also
// gets positioning 0.  open_needed is 0 when the unit has its descriptor.
// 0, 43 (a blank name), 785 (longer than 4096) or an error of the prompt;
// nothing is reported here.
KESTLE_EXPORT int32_t for__compute_filename(LUB *lub, name_request *request, char *name, int32_t *open_needed,
                                            int32_t *positioning);

// The file name prompt of a unit with the prompt option: a name taken from
// the command line or asked for, copied into the name buffer; *name is moved
// past leading blanks and *length gets the trimmed length (0: none found).
// 0, 785, or the error of holding units 5 and 6, of their temporary
// connections, or of writing the prompt or reading the answer (24 at the
// end of input).
KESTLE_EXPORT int32_t for__prompt_user(LUB *lub, char **name, int32_t *length);

// The byte order and foreign floating format of an unformatted connection:
// the compile-time default already in the unit, replaced in turn by
// CONVERT=, F_UFMTENDIAN, FORT_CONVERT.ext (else FORT_CONVERT_ext) for the
// file's extension and "FORT_CONVERT%d" for the unit.  0, 46 (a variable
// names no known conversion) or 41.
KESTLE_EXPORT int32_t for__set_foreign_bits(LUB *lub, open_arg_block *block);
// Applies one conversion name (NATIVE, BIG_ENDIAN, LITTLE_ENDIAN, VAXD, VAXG,
// IBM, CRAY, FDX, FGX, in any case) to the unit: 0, or 46 with the unit left
// convert-active, little-endian, kind 0.
KESTLE_EXPORT int32_t for__set_conversion_option(LUB *lub, const char *name);
// Parses F_UFMTENDIAN again.
KESTLE_EXPORT void SetEndian(void);
// The byte order F_UFMTENDIAN gives a unit: 1 big, -1 little, 0 none.
KESTLE_EXPORT int32_t CheckEndian(int32_t unit);

// The record terminator FOR_FMT_TERMINATOR gives a formatted unit: record
// type 6, 7 or 8 with carriage control NONE, or nothing.  Always 0.
KESTLE_EXPORT int32_t for__set_terminator_option(LUB *lub);
// The terminator code FOR_FMT_TERMINATOR gives a unit: 6 LF, 7 CR, 8 CRLF, 0 none.
KESTLE_EXPORT int32_t CheckStreamRecortType(int32_t unit);

// ---- opening a file ---------------------------------------------------------------
//
// OPEN, the default open of a data transfer and the file name prompt connect
// a held, unconnected unit whose option bits they have stamped:
//
//   open_arg_block block;
//   int32_t r = for__open_args(key_desc, key_args, &block);   // OPEN only
//   r = for__open_proc(&block, lub);
//   if (r != 0) for__io_return(2, r, r, lub);   // discards the half-built unit

// The user open routine of USEROPEN=: called with the resolved name, the
// open(2) flags and creation mode, the unit number and the name's length;
// returns the descriptor, or a negative number with errno set.
typedef int32_t (*for_user_open_routine)(const char *name, int32_t *flags, int32_t *mode, int32_t *unit,
                                          int64_t length);

// Connects the unit to its file: the name resolved, the file opened (by
// open(2), the user open routine, or the descriptor the block hands in),
// locked for SHARE=, positioned, entered in the open-file table when
// formatted, and the record attributes and buffers set.  Writes back into
// the block the STATUS, RECL, BUFFERCOUNT and BLOCKSIZE it used.  0 or a
// message number, not yet reported: the caller delivers it.  A scratch file
// made for a connection that then fails is removed again.
KESTLE_EXPORT int32_t for__open_proc(open_arg_block *block, LUB *lub);

// ---- closing -------------------------------------------------------------------

KESTLE_EXPORT int32_t for__close_proc(close_args *args, LUB *lub);
KESTLE_EXPORT int32_t for__close_default(LUB *lub, int32_t retire);

// ---- I/O size defaults ---------------------------------------------------------

// -1: the variable is not set; -2: its value is erroneous.
KESTLE_EXPORT extern int32_t for__l_blocksize;
KESTLE_EXPORT extern int32_t for__l_buffercount;
KESTLE_EXPORT extern int32_t for__l_fmtrecl;
KESTLE_EXPORT extern int32_t for__l_ufmtrecl;
KESTLE_EXPORT void for__default_io_sizes_env_init(void);

// ---- the unit-lock layer -------------------------------------------------------
//
// A unit opened with ASYNCHRONOUS='YES' (acquired with kind 6) gets a lock
// block and lives in for__aio_lub_table; every statement on it takes the
// unit through this layer, waiting its turn in arrival order while another
// statement holds it:
//
//   for__acquire_lun(10, &lub, blk, sk_write)   // may wait; 40 when this thread holds it
//   ... the statement ...
//   for__release_lun(10)                         // for__aio_release_lun(10, 0): the next waiter goes on
//
// The thread functions are bound by name at the layer's first use; when
// any one of them is missing, all are replaced by single-threaded ones.

// Guards the building of a traceback.
KESTLE_EXPORT extern pthread_mutex_t for__aio_global_mutex;
// Mutex routines chosen by the unit-lock layer; null until it fills them, and
// no lock is taken while they are null.
KESTLE_EXPORT extern int (*for__pthread_mutex_lock_ptr)(pthread_mutex_t *);
KESTLE_EXPORT extern int (*for__pthread_mutex_unlock_ptr)(pthread_mutex_t *);
// Finds a thread function by name ("pthread_self", ...) for the binding, null
// when it is missing; by default in the images loaded after the library.
// Set before the layer's first use, it chooses what the binding finds.
KESTLE_EXPORT extern void *(*for__aio_find_thread_function)(const char *name);

// Units with a lock block, and the seven preconnected units: 128 buckets.
KESTLE_EXPORT extern LUB *for__aio_lub_table[kestle::table::aio_buckets];
KESTLE_EXPORT extern int32_t for__aio_initialized;
// Binds the thread functions, once.
KESTLE_EXPORT void for__aio_init(void);
KESTLE_EXPORT void for__aio_destroy(void);
// Takes a unit of the index for a statement of the kind: 0 with the LUB, 0
// with a null LUB for a unit without a lock block (kind 6, an asynchronous
// OPEN, gives it one, on a new LUB when needed), 40 when this thread holds
// it, -3 when the unit was closed while the statement waited (start again),
// or 41.  existed: the unit had its lock block before; queued: the
// statement waited (only when a slot is given).  A WAIT (kind 16) comes
// back still holding the unit lock, and gives it back before it releases
// the unit.
KESTLE_EXPORT int32_t for__aio_acquire_lun(int32_t unit, LUB **out, int32_t kind, int32_t *existed,
                                           int32_t *queued, lub_slot *slot);
// Takes the connected unit of the index whose file name is the name, as
// for__aio_acquire_lun does; 0 with *out untouched when there is none.
KESTLE_EXPORT int32_t for__aio_acquire_lun_fname(const char *name, int32_t kind, LUB **out);
// Mode 0 ends a statement's hold (the first waiter goes on); mode 1 takes a
// closed unit out of the index and frees its lock block (a preconnected
// unit is reset in place), waking its waiters to start again; mode 2 does
// the same after a fatal error, cancelling the threads of the unit.  0.
KESTLE_EXPORT int32_t for__aio_release_lun(int32_t unit, int32_t mode);
// The exit-time close of every unit with a lock block.
KESTLE_EXPORT int32_t for__aio_release(void);
// 0 when the lock layer's index holds the unit, 1 otherwise.
KESTLE_EXPORT int32_t for__aio_check_unit(int32_t unit);

// The single-threaded replacements of the thread functions: one thread,
// 12345; a new thread's routine runs at once in the caller; exit returns;
// the others do nothing and return -1.
KESTLE_EXPORT pthread_t for__aio_pthread_self(void);
KESTLE_EXPORT int for__aio_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *),
                                          void *arg);
KESTLE_EXPORT int for__aio_pthread_cancel(pthread_t thread);
KESTLE_EXPORT int for__aio_pthread_detach(pthread_t thread);
KESTLE_EXPORT int for__aio_pthread_equal(pthread_t a, pthread_t b);
KESTLE_EXPORT void for__aio_pthread_exit(void *value);
KESTLE_EXPORT int for__aio_pthread_mutex_init(pthread_mutex_t *mutex, const pthread_mutexattr_t *attr);
KESTLE_EXPORT int for__aio_pthread_mutex_lock(pthread_mutex_t *mutex);
KESTLE_EXPORT int for__aio_pthread_mutex_unlock(pthread_mutex_t *mutex);
KESTLE_EXPORT int for__aio_pthread_cond_wait(pthread_cond_t *cond, pthread_mutex_t *mutex);
KESTLE_EXPORT int for__aio_pthread_cond_signal(pthread_cond_t *cond);
KESTLE_EXPORT int32_t for__aio_error_handling(LUB *lub, int32_t request, int32_t handled, int32_t msgnum,
                                              int32_t iostat);

KESTLE_END_C

namespace kestle {

// The statement error return: how a unit statement delivers an error it
// found while it holds the unit, chosen by the unit's lock block.  The
// IOSTAT value is the message number unless given.
int32_t statement_error_return(int32_t disposition, int32_t number, LUB *lub);
int32_t statement_error_return(int32_t disposition, int32_t number, int32_t iostat, LUB *lub);

}  // namespace kestle

// ---- the OPEN and CLOSE statements -------------------------------------------

KESTLE_BEGIN_C

// OPEN: 0, or the message number of an error handled by IOSTAT=/ERR=
// (control_flags bit 0); an unhandled error ends the program.
KESTLE_EXPORT int32_t for_open(io_block *blk, int32_t unit, uint64_t flags, const uint8_t *key_desc,
                               const uint64_t *key_args);
// OPEN of a connected unit: 0 when it names the connected file, -1 when the
// old file has been closed for a new connection, else a message number.
KESTLE_EXPORT int32_t for__reopen_file(open_arg_block *block, LUB *lub);
// Checks and applies the specifiers of an OPEN of the connected file.
KESTLE_EXPORT int32_t for__update_reopen_keywords(open_arg_block *block, LUB *lub);

// CLOSE: 0, the IOSTAT value of a handled error, or a message number.
KESTLE_EXPORT int32_t for_close(io_block *blk, int32_t unit, uint64_t flags, const uint8_t *key_desc,
                                const uint64_t *key_args);
// Decodes a CLOSE specifier list as CLOSE does: 0, 48 or 115.
KESTLE_EXPORT int32_t for__close_args(const uint8_t *key_desc, const uint64_t *key_args, close_args *args);

KESTLE_END_C

// ---- the INQUIRE statement -----------------------------------------------------

#include "kestle/types/inquire_args.h"

KESTLE_BEGIN_C

// INQUIRE by unit, by FILE= or by directory (keyword code 73): every asked
// specifier filled, then 0, the IOSTAT value of a handled error, or a
// message number.
KESTLE_EXPORT int32_t for_inquire(io_block *blk, int32_t unit, uint64_t flags, const uint8_t *key_desc,
                                  const uint64_t *key_args);
// Decodes INQUIRE's specifier list into the block (zeroed by the caller):
// 0, 48, or the item decoder's status.  exist_only stays 1 while only the
// default-file text, FILE=, EXIST= and the two directory codes were given.
KESTLE_EXPORT int32_t for__inquire_args(const uint8_t *key_desc, const uint64_t *key_args, inquire_arg_block *block,
                                        int32_t *exist_only);
// Fills CONVERT=, EXIST=, NEXTREC=, POS=, OPENED=, MODE=, SHARE=, the
// binary-form inquiry, the block size and code 66 from the unit (or null:
// no unit) and the existence value.  0.
KESTLE_EXPORT int32_t for__common_inquire(LUB *lub, inquire_arg_block *block, int32_t exist);

KESTLE_END_C

// ---- the positioning statements: BACKSPACE, REWIND, UNLOCK ---------------------
//
// Each is one call; a specifier list follows the flags when control_flags
// bits 31 and 36 are both set (BACKSPACE and REWIND only):
//
//   for_backspace(blk, 10, flags);                       // BACKSPACE 10
//   for_rewind(blk, 10, flags | cf::upper_valid | cf::has_key_list,
//              key_desc, key_args);                      // REWIND (10, IOSTAT=i, IOMSG=m)
//   for_unlock(blk, 10, flags);                          // UNLOCK 10
//
// Each returns 0, or the IOSTAT value of an error ERR=/IOSTAT= handles
// (control_flags bit 0); an unhandled error ends the program.

KESTLE_BEGIN_C

// BACKSPACE: the unit goes to the start of the record before its position.
// A unit not connected, or standing after an end-of-file, does not move.
KESTLE_EXPORT int32_t for_backspace(io_block *blk, int32_t unit, uint64_t flags, ...);
// REWIND: the unit goes to the start of its file, its pending output and
// records finished first.  A unit not connected is left alone.
KESTLE_EXPORT int32_t for_rewind(io_block *blk, int32_t unit, uint64_t flags, ...);
// UNLOCK: the unit taken and given back; nothing else changes.  A unit
// that cannot be taken returns its number under ERR=/IOSTAT=.
KESTLE_EXPORT int32_t for_unlock(io_block *blk, int32_t unit, uint64_t flags);

KESTLE_END_C

// ---- asynchronous data transfer and WAIT -----------------------------------------
//
// An asynchronous READ or WRITE on a unit opened with ASYNCHRONOUS='YES' is
// compiled into a routine of its own that compiled code hands to the launch:
//
//   int32_t id, ios;
//   for_asynchronous(routine, 10, &id, &ios, stmt_id | stmt_iostat | (2 << 5) | (2 << 7));
//   ...                                      // the statement runs on a worker thread
//   for_waitid(blk, 10, flags, id);          // or for_wait(blk, 10, flags): every request
//
// The ID= value is the index of the statement's request slot.  IOSTAT=
// receives the statement's result when it ends.

KESTLE_BEGIN_C

// 0, or after an error found at launch 1 with ERR= and 0 without.  The
// IOMSG= pair {address, length} follows when the flags ask for it.
KESTLE_EXPORT int32_t for_asynchronous(for_aio_statement routine, int32_t unit, void *id, void *iostat,
                                       int32_t flags, ...);
// The body of a worker thread.  0.
KESTLE_EXPORT int32_t aio__routine(aio_worker_record *record);
// WAIT without ID=: the specifier list follows when control_flags bits 31 and
// 36 say so.  0, or the IOSTAT value of a handled condition (-1, -2).
KESTLE_EXPORT int32_t for_wait(io_block *blk, int32_t unit, uint64_t flags, ...);
// WAIT with ID=: the same for one request.
KESTLE_EXPORT int32_t for_waitid(io_block *blk, int32_t unit, uint64_t flags, int64_t id, ...);

// ---- the file name prompt --------------------------------------------------------

// The next command-line argument a prompt may use (1: the first after the
// program name); taken with an atomic fetch-and-add.
KESTLE_EXPORT extern int32_t for__l_current_arg;

KESTLE_END_C
