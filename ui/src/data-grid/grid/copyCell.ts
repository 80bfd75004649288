import type { CellValue } from "../../api/types";
import { errorText } from "../../shell/errorText";
import { toastStore } from "../../stores/toastStore";
import { copyText } from "../../widgets/copyText";
import { valueText } from "../model/cellValue";
import { CUT_PREFIX_BYTES, sizeText } from "../model/cutCells";

const notify = (message: string, type: "info" | "error") => toastStore.getState().notify(message, type);

/**
 * Copies a cell as text. A cut one is read whole first where it can be (the clipboard takes the
 * text still to come); elsewhere its first bytes are copied, and the notice says so.
 */
export function copyCell(value: CellValue | undefined, cutLength: number | undefined, whole?: () => Promise<CellValue>) {
  if (cutLength === undefined) return void copyText(valueText(value));
  if (whole) {
    const text = whole().then(valueText);
    text.catch((reason: unknown) => notify(`Copy failed: ${errorText(reason)}`, "error"));
    return void copyText(text);
  }
  void copyText(valueText(value));
  notify(`Copied only the first ${sizeText(CUT_PREFIX_BYTES)} of ${sizeText(cutLength)}`, "info");
}
