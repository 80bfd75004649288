import type { GridExports } from "../data-grid/model/gridExports";
import { copyRowsCsv, copyRowsJson, copyRowsSqlInsert } from "../widgets/clipboard";
import { exportRows } from "./exportRows";

export { exportRows, exportFileBytes, openDbType, type ExportFormat, type ExportSource } from "./exportRows";

/** What the grid's Export and Actions menus call. */
export const gridExports: GridExports = { exportRows, copyRowsJson, copyRowsCsv, copyRowsSqlInsert };
