// Short names of column types as the explorer and the diagram show them.
// (The data grid keeps the same table; this module gives way to it once both live on one branch.)
const SHORT_TYPES: Readonly<Record<string, string>> = {
  integer: "int",
  bigint: "int8",
  smallint: "int2",
  "character varying": "varchar",
  character: "char",
  "timestamp with time zone": "timestamptz",
  "timestamp without time zone": "timestamp",
  "time with time zone": "timetz",
  "time without time zone": "time",
  boolean: "bool",
  "double precision": "float8",
  real: "float4",
};

/** The abbreviated type, matched case-insensitively; any other type as it is. */
export function typeLabel(dataType: string): string {
  const key = dataType.toLowerCase();
  return Object.hasOwn(SHORT_TYPES, key) ? SHORT_TYPES[key]! : dataType;
}
