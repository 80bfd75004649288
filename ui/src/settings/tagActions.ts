// The tag operations of the Tags tab, with their messages.
import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";
import { catalogStore } from "../stores/catalogStore";
import type { Tag } from "../api/types";

const EMPTY_NAME = "Tag name must not be empty";
const notify = (message: string, type: "error" | "info") =>
  toastStore.getState().notify(message, type);

/** Resolves true when the tag was created. */
export async function addTag(name: string, color: string): Promise<boolean> {
  const trimmed = name.trim();
  if (trimmed === "") {
    notify(EMPTY_NAME, "error");
    return false;
  }
  try {
    await catalogStore.getState().createTag({ name: trimmed, color });
    return true;
  } catch (reason) {
    notify(`Failed to create tag: ${errorText(reason)}`, "error");
    return false;
  }
}

/** Resolves true when the tag was saved. */
export async function saveTag(id: string, name: string, color: string): Promise<boolean> {
  const trimmed = name.trim();
  if (trimmed === "") {
    notify(EMPTY_NAME, "error");
    return false;
  }
  try {
    await catalogStore.getState().updateTag(id, { name: trimmed, color });
    return true;
  } catch (reason) {
    notify(`Failed to update tag: ${errorText(reason)}`, "error");
    return false;
  }
}

export async function removeTag(tag: Tag): Promise<void> {
  try {
    await catalogStore.getState().deleteTag(tag.id);
    notify(`Deleted tag "${tag.name}"`, "info");
  } catch (reason) {
    notify(`Failed to delete tag: ${errorText(reason)}`, "error");
  }
}

export async function storeTagOrder(order: string[] | null): Promise<void> {
  if (order === null) return;
  try {
    await catalogStore.getState().setTagOrder(order);
  } catch (reason) {
    notify(`Failed to reorder tags: ${errorText(reason)}`, "error");
  }
}
