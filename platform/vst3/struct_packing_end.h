// Closes what struct_packing_begin.h opened. Deliberately without an include guard.
#pragma pack(pop)
