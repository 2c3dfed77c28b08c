// Base64 of RFC 4648 (standard alphabet, '=' padding, no line breaks): the
// HTTP Basic authorisation of the TECNOSPEED back-end, and its decoder.
#pragma once

// The text of length bytes: 4 x ceil(length / 3) characters and a NUL, in
// memory from malloc that the caller frees. *outLength gets the character
// count before the allocation. Null on a null or negative input, or when the
// text cannot be allocated (a message on standard output).
char* base64(const unsigned char* data, int length, int* outLength);

// The bytes of a Base64 text of length characters, in memory from malloc
// that the caller frees (not NUL-terminated). *outLength = length x 3 / 4
// less the '=' among the last two characters (never below 0). Each whole
// group of four characters gives its bytes, characters outside the alphabet
// count as 0, and bytes that no whole group fills are 0. Null, with
// *outLength 0, for a text of fewer than 2 characters (a message on standard
// output), a null text or a failed allocation.
unsigned char* unbase64(const char* text, int length, int* outLength);
