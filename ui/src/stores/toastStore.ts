import { create } from "zustand";

export type ToastType = "success" | "error" | "info";

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

export const TOAST_LIFETIME_MS = 4000;

export interface ToastState {
  notifications: Toast[];
  /** Posts a toast that removes itself after TOAST_LIFETIME_MS; returns its id. */
  notify: (message: string, type?: ToastType) => string;
  dismiss: (id: string) => void;
}

// Ids count from 1 for the life of the page.
let lastToastNumber = 0;
const expiryTimers = new Map<string, ReturnType<typeof setTimeout>>();

export const toastStore = create<ToastState>()((set, get) => ({
  notifications: [],

  notify: (message, type = "info") => {
    const id = `notif-${++lastToastNumber}`;
    set((state) => ({ notifications: [...state.notifications, { id, message, type }] }));
    expiryTimers.set(
      id,
      setTimeout(() => get().dismiss(id), TOAST_LIFETIME_MS),
    );
    return id;
  },

  dismiss: (id) => {
    const timer = expiryTimers.get(id);
    if (timer !== undefined) {
      clearTimeout(timer);
      expiryTimers.delete(id);
    }
    set((state) => ({ notifications: state.notifications.filter((toast) => toast.id !== id) }));
  },
}));

