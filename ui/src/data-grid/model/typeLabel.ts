// Short names for the long SQL spellings, so headers and trees stay narrow.
const SHORT: Record<string, string> = {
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

/** The short label of a column type; any type without one is shown as it is. */
export function typeLabel(dataType: string): string {
  return SHORT[dataType.toLowerCase()] ?? dataType;
}
