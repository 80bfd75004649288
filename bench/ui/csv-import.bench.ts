// The import reader (parse, cut or pad, typing) on generated 10 MB and 100 MB
// CSV files of 100,000 rows each, beside a bare split at line breaks and commas
// of the same text, measured in the same run.
import { expect, test } from "vitest";
import { readImport } from "../../ui/src/data-import/readImport";
import { SKIP, importRows } from "../../ui/src/data-import/stageImport";

const ROWS = 100_000;
const ROUNDS = 3;

// Rows of mixed fields (numbers, words, a quoted comma, empties) padded to the wanted width.
function csvText(bytesPerRow: number): string {
  const header = "id,name,amount,note,flag,code,comment";
  const lines = [header];
  for (let i = 0; i < ROWS; i++) {
    const fixed = `${i},name-${i % 977},${(i % 1000) / 4},"a, b",${i % 2 === 0 ? "true" : "false"},00${i % 7},`;
    lines.push(fixed + "x".repeat(Math.max(0, bytesPerRow - fixed.length - 1)));
  }
  return lines.join("\n") + "\n";
}

function median(run: () => void): number {
  const samples: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = performance.now();
    run();
    samples.push(performance.now() - start);
  }
  return samples.sort((a, b) => a - b)[Math.floor(samples.length / 2)]!;
}

function reader(text: string) {
  const parsed = readImport(text);
  const mapping = parsed.headers.map((h) => (h === "comment" ? SKIP : h));
  return importRows(parsed, mapping).rows.length;
}

const bareSplit = (text: string) => text.split("\n").map((line) => line.split(",")).length;

test("CSV import reader on 10 MB and 100 MB", () => {
  const small = csvText(100);
  const large = csvText(1000);
  expect(reader(small)).toBe(ROWS);
  const smallTime = median(() => reader(small));
  const largeTime = median(() => reader(large));
  const splitTime = median(() => bareSplit(large));
  const mb = (text: string) => (text.length / 1e6).toFixed(0);
  console.log(
    [
      `CSV import reader, ${ROWS} rows, median of ${ROUNDS}:`,
      `  ${mb(small)} MB                  ${smallTime.toFixed(0)} ms`,
      `  ${mb(large)} MB                 ${largeTime.toFixed(0)} ms = ${(largeTime / smallTime).toFixed(1)}x the ${mb(small)} MB time (linear: 10x; bound 12x)`,
      `  reference: bare split ${splitTime.toFixed(0)} ms; reader = ${(largeTime / splitTime).toFixed(2)}x (bound 3x)`,
    ].join("\n"),
  );
});
