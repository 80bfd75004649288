export interface SkippedRecord {
  index: number;
  reason: string;
}

export interface ImportResult {
  imported: number;
  skipped: number;
  skippedRecords: SkippedRecord[];
}
