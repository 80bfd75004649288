export { ConnectionForm, type ConnectionFormProps } from "./ConnectionForm";
export { ConnectionEditDialog, type ConnectionEditDialogProps } from "./ConnectionEditDialog";
export { validateConnectionInput } from "./validateConnectionInput";
export { detectManagedProvider } from "./providers";
