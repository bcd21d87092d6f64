// The report engine library libzvtable.so. Its phases live in engine/table,
// engine/output and engine/style; each exports its entry points with C linkage.
