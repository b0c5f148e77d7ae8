/** A failure that an action does not catch ends that action and reaches only the console. */
export function logRejection(action: Promise<unknown>): void {
  action.catch((error) => console.error(error));
}
